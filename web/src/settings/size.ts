// The typed label size: both texts must read as more than 0.
import { isPositive, parseDecimal } from "../shared/format";

export const SIZE_PROBLEM = "Проверьте размер этикетки";

export function typedSize(widthText: string, heightText: string): { width: number; height: number } | null {
  const width = parseDecimal(widthText);
  const height = parseDecimal(heightText);
  return isPositive(width) && isPositive(height) ? { width, height } : null;
}
