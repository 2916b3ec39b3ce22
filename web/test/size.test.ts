import { describe, expect, it } from "vitest";
import { openedSizeText, sizeChanged, typedSize } from "../src/settings/size";

const stored = { width: 58.25, height: 40 };
const opened = () => ({ width: openedSizeText(stored.width), height: openedSizeText(stored.height) });

describe("the typed label size", () => {
  it("texts left as the page showed them stand for the stored size: a visit saves nothing", () => {
    const texts = opened();
    expect(texts.width.text).toBe("58,3");
    const typed = typedSize(texts, stored);
    expect(typed).toEqual(stored);
    expect(sizeChanged(typed!, stored)).toBe(false);
  });

  it.each([
    { name: "the same text typed again", width: "58,3", size: { width: 58.3, height: 40 } },
    { name: "a new width", width: "50", size: { width: 50, height: 40 } },
  ])("an edited text reads as typed: $name", ({ width, size }) => {
    const typed = typedSize({ ...opened(), width: { text: width, edited: true } }, stored);
    expect(typed).toEqual(size);
    expect(sizeChanged(typed!, stored)).toBe(true);
  });

  it.each(["0", "", "abc"])("an edited width '%s' is no size", (width) => {
    expect(typedSize({ ...opened(), width: { text: width, edited: true } }, stored)).toBeNull();
  });
});
