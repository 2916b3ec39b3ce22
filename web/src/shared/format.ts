// Small functions that several pages share: numbers and statistics results.
import type { StatsRow } from "../bridge/types";

// One decimal, halves upward, decimal comma, no trailing zero: 58.5 → "58,5".
export function formatMillimetres(value: number): string {
  // toPrecision drops binary noise first, so 0.15 rounds as the user reads it.
  const tenths = Math.round(Number((value * 10).toPrecision(12)));
  return String(tenths / 10).replace(".", ",");
}

// A typed number: the first comma reads as a point, blanks around it are
// ignored, an empty text is 0; anything else gives undefined.
export function parseDecimal(text: string): number | undefined {
  const trimmed = text.replace(",", ".").trim();
  if (trimmed === "") return 0;
  if (!/^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i.test(trimmed)) return undefined;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : undefined;
}

export function isPositive(value: number | undefined): value is number {
  return value !== undefined && value > 0;
}

// Shortest decimal form with a point: 120 → "120", 90.5 → "90.5".
export function shortestDecimal(value: number): string {
  return String(value);
}

export interface ResultLabel {
  text: string;
  colour: string;
}

const results: Record<string, [string, string]> = {
  printed: ["Напечатано", "--ok"],
  skipped: ["Пропущено", "--warn"],
  not_found: ["Не найдено", "--grey"],
  error: ["Ошибка", "--bad"],
  repeat: ["Повтор", "--grey"],
  test: ["Проверка", "--accent"],
};

export function resultLabel(row: Pick<StatsRow, "result" | "error" | "repeat">): ResultLabel {
  const [base, colour] = (Object.hasOwn(results, row.result) && results[row.result]) || [row.result, "--grey"];
  if (row.error) return { text: `${base} — ${row.error}`, colour };
  if (row.repeat && row.result === "printed") return { text: `${base} · повтор`, colour };
  return { text: base, colour };
}
