import { describe, expect, it } from "vitest";
import { errorText } from "../src/bridge/failures";
import { formatMillimetres, parseDecimal, resultLabel, shortestDecimal } from "../src/shared/format";

describe("formatMillimetres", () => {
  it.each([
    { value: 40, text: "40" },
    { value: 58.5, text: "58,5" },
    { value: 40.25, text: "40,3" },
    { value: 58.25, text: "58,3" },
    { value: 0.15, text: "0,2" },
    { value: 30.04, text: "30" },
    { value: 199.96, text: "200" },
  ])("$value mm reads $text", ({ value, text }) => expect(formatMillimetres(value)).toBe(text));
});

describe("parseDecimal", () => {
  it.each([
    { typed: "58,5", value: 58.5 },
    { typed: "58.5", value: 58.5 },
    { typed: "  40 ", value: 40 },
    { typed: "", value: 0 },
    { typed: "   ", value: 0 },
    { typed: "0", value: 0 },
    { typed: "1,5,5", value: undefined },
    { typed: "12мм", value: undefined },
    { typed: "abc", value: undefined },
    { typed: "Infinity", value: undefined },
    { typed: "0x10", value: undefined },
    { typed: "4000", value: 4000 },
  ])("'$typed' reads $value", ({ typed, value }) => expect(parseDecimal(typed)).toBe(value));
});

describe("shortestDecimal", () => {
  it.each([
    { value: 120, text: "120" },
    { value: 90.5, text: "90.5" },
  ])("$value → $text", ({ value, text }) => expect(shortestDecimal(value)).toBe(text));
});

describe("resultLabel", () => {
  it.each([
    { name: "printed", row: { result: "printed", error: "", repeat: false }, text: "Напечатано", colour: "--ok" },
    { name: "printed repeat", row: { result: "printed", error: "", repeat: true }, text: "Напечатано · повтор", colour: "--ok" },
    { name: "skipped with reason", row: { result: "skipped", error: "выдача", repeat: false }, text: "Пропущено — выдача", colour: "--warn" },
    { name: "not found", row: { result: "not_found", error: "", repeat: false }, text: "Не найдено", colour: "--grey" },
    { name: "error with text", row: { result: "error", error: "Принтер не отвечает", repeat: true }, text: "Ошибка — Принтер не отвечает", colour: "--bad" },
    { name: "repeat row", row: { result: "repeat", error: "", repeat: true }, text: "Повтор", colour: "--grey" },
    { name: "test", row: { result: "test", error: "напечаталось бы — приёмка", repeat: false }, text: "Проверка — напечаталось бы — приёмка", colour: "--accent" },
    { name: "unknown result", row: { result: "weird", error: "", repeat: false }, text: "weird", colour: "--grey" },
    { name: "inherited name is not a result", row: { result: "toString", error: "", repeat: false }, text: "toString", colour: "--grey" },
  ])("$name", ({ row, text, colour }) => expect(resultLabel(row)).toEqual({ text, colour }));
});

describe("errorText", () => {
  it.each([
    { name: "back-end text", failure: "Введите номер ячейки", text: "Введите номер ячейки" },
    { name: "error object", failure: new Error("сломалось"), text: "сломалось" },
    { name: "object with message", failure: { message: "текст" }, text: "текст" },
    { name: "number", failure: 42, text: "42" },
    { name: "null", failure: null, text: "null" },
  ])("$name", ({ failure, text }) => expect(errorText(failure)).toBe(text));
});
