// The NIIMBOT side of the settings page on the real program: one printer
// found is chosen at once, several give a pick list; the test print reaches
// the simulated printer. Every test starts a program of its own with the
// printers and stored settings it needs, and opens its own page on it.
import assert from "node:assert/strict";
import { after, afterEach, describe, it } from "node:test";
import { closeBrowser } from "./support/chromium.mjs";
import { button, openPage, text, until } from "./support/page-session.mjs";
import { screenshot } from "./support/paths.mjs";
import { startProgram } from "./support/program.mjs";

const FIRST = { address: "AA:BB:CC:00:00:01", name: "B1-0001" };
// Stored settings with FIRST chosen as the NIIMBOT printer.
const FIRST_CHOSEN = { mode: "niimbot", niimbot_address: FIRST.address, niimbot_name: FIRST.name, autostart: false };

let program;
let s;

// A program with these NIIMBOT printers and stored settings, and a page on its settings view.
async function settingsPage({ niimbot = [FIRST], settings } = {}) {
  program = await startProgram({ niimbot, settings });
  s = await openPage(program.url);
  await button(s.page, "Настройки").click();
  await s.page.getByRole("heading", { name: "Настройки" }).waitFor();
}

afterEach(async () => {
  await s?.close();
  s = null;
  await program?.stop();
  program = null;
});

after(async () => {
  await closeBrowser();
});

const settingsUntil = (check) => program.settingsUntil(check, 15000);

describe("NIIMBOT", () => {
  it("one printer found is chosen and named, and its test print reaches it", async () => {
    await settingsPage();
    await s.page.getByText("NIIMBOT Bluetooth", { exact: true }).click();
    await settingsUntil((st) => st.mode === "niimbot");
    await button(s.page, "Найти").first().click();
    await text(s.page, "Выбран B1-0001").waitFor({ timeout: 20000 });
    const st = program.settings();
    assert.equal(st.niimbot_address, "AA:BB:CC:00:00:01");
    assert.equal(st.niimbot_name, "B1-0001");
    await text(s.page, "B1-0001 · AA:BB:CC:00:00:01").waitFor();

    const before = program.blePrinted().length;
    await button(s.page, "Пробная печать").click();
    await text(s.page, "Пробная этикетка передана принтеру").waitFor({ timeout: 30000 });
    await until(() => program.blePrinted().length > before, 10000);
  });

  it("several printers give a pick list; a pick saves that printer", async () => {
    await settingsPage({ settings: FIRST_CHOSEN });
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
    await settingsPage({ settings: FIRST_CHOSEN });
    await s.page.getByLabel("Насыщенность печати").selectOption("5");
    await settingsUntil((st) => st.density === 5);
  });
});
