// The label size as the settings page holds it. Each text is taken once when
// the page opens (formatMillimetres of the stored value) and reads as typed
// only once the worker has edited it: an untouched "58,3" stands for the
// stored 58.25, so a visit saves nothing the worker did not change.
import { formatMillimetres, isPositive, parseDecimal } from "../shared/format";

export const SIZE_PROBLEM = "Проверьте размер этикетки";

export type Size = {
  width: number;
  height: number;
};

export interface SizeText {
  text: string;
  edited: boolean;
}

export interface SizeTexts {
  width: SizeText;
  height: SizeText;
  edit: (which: keyof Size, text: string) => void;
}

export function openedSizeText(stored: number): SizeText {
  return { text: formatMillimetres(stored), edited: false };
}

function sizeValue(field: SizeText, stored: number): number | undefined {
  return field.edited ? parseDecimal(field.text) : stored;
}

// The size the texts stand for; null unless both read as more than 0.
export function typedSize(texts: Pick<SizeTexts, "width" | "height">, stored: Size): Size | null {
  const width = sizeValue(texts.width, stored.width);
  const height = sizeValue(texts.height, stored.height);
  return isPositive(width) && isPositive(height) ? { width, height } : null;
}

// Whether a typed size differs from the stored one.
export function sizeChanged(typed: Size, stored: Size): boolean {
  return typed.width !== stored.width || typed.height !== stored.height;
}
