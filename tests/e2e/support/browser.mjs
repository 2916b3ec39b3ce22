// Debian's Chromium, headless, with the program's unpacked Ozon extension
// loaded and a user data folder inside the test world. That folder is the
// world's ~/.config/chromium, so the browser reads the native-messaging host
// manifest that the program itself registered there.
import { chromium } from "playwright-core";
import path from "node:path";

import { CHROMIUM, CHROMIUM_FLAGS } from "./chromium.mjs";
import { sourceDir, waitFor } from "./world.mjs";

export const extensionDir = path.join(sourceDir, "ozon-extension");
// The pickup-point application's host, served by the test on loopback.
export const OZON_HOST = "turbo-pvz.ozon.ru";
// The program's native-messaging host name.
export const NATIVE_HOST = "ru.tarvik.morvane";

export async function launchWithExtension(world, { pagePort } = {}) {
  const args = [
    ...CHROMIUM_FLAGS,
    `--disable-extensions-except=${extensionDir}`,
    `--load-extension=${extensionDir}`,
  ];
  if (pagePort) args.push(`--host-resolver-rules=MAP ${OZON_HOST} 127.0.0.1:${pagePort}`);
  const context = await chromium.launchPersistentContext(path.join(world.home, ".config", "chromium"), {
    executablePath: CHROMIUM,
    headless: true,
    args,
    env: world.env,
  });
  const worker =
    context.serviceWorkers()[0] || (await context.waitForEvent("serviceworker", { timeout: 15000 }));
  const extensionId = new URL(worker.url()).host;
  // The worker says "hello" when it starts and keeps the answer (the product
  // ships no test hook; the test reads what the popup reads).
  await waitFor("the extension's hello", () =>
    worker.evaluate(async () => (await chrome.storage.local.get("lastReply")).lastReply !== undefined),
  );
  return { context, worker, extensionId };
}
