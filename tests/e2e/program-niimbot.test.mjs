// The NIIMBOT side of the settings page on the real program: one printer
// found is chosen at once, several give a pick list; the test print reaches
// the simulated printer.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { closeBrowser } from "./support/chromium.mjs";
import { button, openPage, text, until } from "./support/page-session.mjs";
import { screenshot } from "./support/paths.mjs";
import { startProgram } from "./support/program.mjs";

let program;
let s;

before(async () => {
  program = await startProgram({ niimbot: [{ address: "AA:BB:CC:00:00:01", name: "B1-0001" }] });
  s = await openPage(program.url);
  await button(s.page, "Настройки").click();
  await s.page.getByRole("heading", { name: "Настройки" }).waitFor();
});

after(async () => {
  await s?.close();
  await closeBrowser();
  await program?.stop();
});

const settingsUntil = (check) => program.settingsUntil(check, 15000);

describe("NIIMBOT", () => {
  it("one printer found is chosen and named", async () => {
    await s.page.getByText("NIIMBOT Bluetooth", { exact: true }).click();
    await settingsUntil((st) => st.mode === "niimbot");
    await button(s.page, "Найти").first().click();
    await text(s.page, "Выбран B1-0001").waitFor({ timeout: 20000 });
    const st = program.settings();
    assert.equal(st.niimbot_address, "AA:BB:CC:00:00:01");
    assert.equal(st.niimbot_name, "B1-0001");
    await text(s.page, "B1-0001 · AA:BB:CC:00:00:01").waitFor();
  });

  it("the test print reaches the printer", async () => {
    const before = program.blePrinted().length;
    await button(s.page, "Пробная печать").click();
    await text(s.page, "Пробная этикетка передана принтеру").waitFor({ timeout: 30000 });
    await until(() => program.blePrinted().length > before, 10000);
  });

  it("several printers give a pick list; a pick saves that printer", async () => {
    program.tool("ble_devices", "add", "AA:BB:CC:00:00:02", "B21-0002");
    program.tool("ble_devices", "add", "AA:BB:CC:00:00:03", "D11-0003");
    await button(s.page, "Найти другой").click();
    await text(s.page, "Найдено несколько принтеров — выберите свой").waitFor({ timeout: 20000 });
    await text(s.page, "Выберите свой NIIMBOT").waitFor();
    assert.equal(await s.page.locator(".field .row.wrap .btn").count(), 3);
    assert.equal(program.settings().niimbot_address, "AA:BB:CC:00:00:01");
    await screenshot(s.page, "program-settings-niimbot-pick");
    await button(s.page, "B21-0002 · AA:BB:CC:00:00:02").click();
    await settingsUntil((st) => st.niimbot_address === "AA:BB:CC:00:00:02" && st.niimbot_name === "B21-0002");
    await text(s.page, "Выберите свой NIIMBOT").waitFor({ state: "detached" });
  });

  it("density is stored as a number", async () => {
    await s.page.getByLabel("Насыщенность печати").selectOption("5");
    await settingsUntil((st) => st.density === 5);
  });
});
