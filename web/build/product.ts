// Build values shared with the back end, read from its product header so that
// each is defined once.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

const header = fileURLToPath(new URL("../../src/core/product.h", import.meta.url));

export function productConstant(name: string): string {
  const text = readFileSync(header, "utf8");
  const found = new RegExp(`${name}\\s*=\\s*"([^"]*)"`).exec(text);
  if (!found?.[1]) throw new Error(`${header}: no ${name}`);
  return found[1];
}
