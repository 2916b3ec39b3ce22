// The typed label size: both texts must read as more than 0.
import { isPositive, parseDecimal } from "../shared/format";

export const SIZE_PROBLEM = "Проверьте размер этикетки";

export function typedSize(widthText: string, heightText: string): { width: number; height: number } | null {
  const width = parseDecimal(widthText);
  const height = parseDecimal(heightText);
  return isPositive(width) && isPositive(height) ? { width, height } : null;
}

// Whether a typed size differs from the stored one, so that leaving a field
// unchanged saves nothing.
export function sizeChanged(typed: { width: number; height: number }, stored: { width: number; height: number }): boolean {
  return typed.width !== stored.width || typed.height !== stored.height;
}
