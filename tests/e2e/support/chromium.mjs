// Debian's Chromium, headless, driven by playwright-core; never a downloaded
// browser. One browser per test file (playwright gives it a fresh profile
// folder); every page gets a fresh context of its own.
import { chromium } from "playwright-core";

export const CHROMIUM = process.env.MORVANE_CHROMIUM ?? "/usr/bin/chromium";
// Without the background-networking flags Chromium keeps reaching for outside
// hosts, which this machine refuses.
export const CHROMIUM_FLAGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

let running = null;

export function browser() {
  running ??= chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ["--headless", ...CHROMIUM_FLAGS],
  });
  return running;
}

export async function closeBrowser() {
  if (running) await (await running).close();
  running = null;
}

export async function newContext(viewport = { width: 1040, height: 700 }) {
  const context = await (await browser()).newContext({ viewport });
  return { context, close: () => context.close() };
}
