// Screenshots of every view on the sample back end, at both window sizes, for
// a person to look at: node preview.mjs DIST OUT
import { mkdirSync } from "node:fs";
import { closeBrowser, newContext } from "./support/chromium.mjs";
import { startFakeBridge } from "./support/fake-bridge.mjs";
import { sampleWorld } from "./support/sample-world.mjs";

const [dist, out] = process.argv.slice(2);
mkdirSync(out, { recursive: true });
const world = sampleWorld();
const bridge = await startFakeBridge(dist, world.handlers);
const { context, close } = await newContext();
const page = await context.newPage();
const views = [
  ["wb", "Wildberries"],
  ["ozon", "Ozon"],
  ["stats", "Статистика"],
  ["settings", "Настройки"],
  ["profile", "Профиль"],
];
for (const [w, h] of [[1040, 700], [900, 600]]) {
  await page.setViewportSize({ width: w, height: h });
  await page.goto(bridge.url);
  for (const [id, label] of views) {
    await page.getByRole("button", { name: label, exact: true }).click();
    await page.waitForTimeout(300);
    const scroll = await page.evaluate(() => {
      const c = document.querySelector(".content");
      return { h: document.documentElement.scrollWidth > innerWidth, inner: c ? c.scrollWidth > c.clientWidth : false };
    });
    console.log(`${id} ${w}x${h} horizontal overflow: document ${scroll.h}, content ${scroll.inner}`);
    await page.screenshot({ path: `${out}/${id}-${w}x${h}.png` });
  }
}
await close();
await closeBrowser();
await bridge.close();
