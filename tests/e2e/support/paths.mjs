import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";

const repo = fileURLToPath(new URL("../../..", import.meta.url));
export const BUILD = process.env.MORVANE_BINARY_DIR ?? `${repo}build`;
export const DIST = process.env.MORVANE_WEB_DIST ?? `${BUILD}/web/dist`;
export const SCREENSHOTS = process.env.MORVANE_SCREENSHOTS ?? `${BUILD}/screenshots`;

export async function screenshot(page, name) {
  mkdirSync(SCREENSHOTS, { recursive: true });
  await page.screenshot({ path: `${SCREENSHOTS}/${name}.png` });
}
