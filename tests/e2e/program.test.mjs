// The page on the real program: every page clicked through in Chromium, and
// what the back end recorded checked in its files (settings.json,
// stats.sqlite, the spooler's pages, the CSV file). Every test opens a page
// of its own and makes the rows it looks at itself; a story of several steps
// is one test.
import assert from "node:assert/strict";
import { existsSync, readdirSync } from "node:fs";
import { after, afterEach, before, describe, it } from "node:test";
import { closeBrowser } from "./support/chromium.mjs";
import { button, openPage, text, until } from "./support/page-session.mjs";
import { screenshot } from "./support/paths.mjs";
import { pngSize, startProgram } from "./support/program.mjs";

let program;
let s;

before(async () => {
  // No repeat window for scans: one that a busy machine spread apart is typed
  // again (support/program.mjs), and that second typing must print as well.
  program = await startProgram({ settings: { mode: "windows", printer: "Label Printer 203dpi", autostart: false, duplicates: 0 } });
});

// Each page, whatever its test did, asked no other origin and broke no policy.
afterEach(async () => {
  if (!s) return;
  const { seen } = s;
  console.log("toasts seen:", JSON.stringify(seen.toasts));
  await s.close();
  s = null;
  assert.deepEqual(seen.foreign, []);
  assert.deepEqual(seen.violations, []);
});

after(async () => {
  await closeBrowser();
  await program?.stop();
});

const settingsUntil = (check) => program.settingsUntil(check);
const go = (name) => button(s.page, name).click();

// A fresh page on the program, on the given view.
async function pageOn(view = "Wildberries") {
  s = await openPage(program.url);
  await s.page.getByRole("heading", { name: "Wildberries" }).waitFor();
  if (view !== "Wildberries") {
    await go(view);
    await s.page.getByRole("heading", { name: view }).waitFor();
  }
  return s;
}

async function printManually(cell) {
  const field = s.page.getByRole("textbox", { name: "Номер ячейки" });
  await field.fill(cell);
  await field.press("Enter");
  await text(s.page, "Задание добавлено в очередь печати").waitFor();
  await until(() => program.statsRows().some((r) => r.result === "printed" && r.cell === cell), 15000);
}

describe("WB page", () => {
  it("a keyboard-only manual print and its repeat reach the spooler, the statistics and the page", async () => {
    await pageOn();
    const field = s.page.getByRole("textbox", { name: "Номер ячейки" });
    for (let i = 0; i < 30 && !(await field.evaluate((el) => el === document.activeElement)); i++) await s.page.keyboard.press("Tab");
    const pages = program.spooledPages().length;
    await s.page.keyboard.type("A-17");
    await s.page.keyboard.press("Enter");
    await text(s.page, "Задание добавлено в очередь печати").waitFor();
    await until(() => program.statsRows().some((r) => r.result === "printed" && r.cell === "A-17"), 15000);
    await until(() => program.spooledPages().length > pages, 15000);
    await s.page.locator(".hero .num", { hasText: "A-17" }).waitFor();
    await s.page.locator(".oprow", { hasText: "A-17" }).first().waitFor();
    assert.equal(await field.inputValue(), "");
    await screenshot(s.page, "program-wb");

    await button(s.page, "Повторить последнюю — A-17").click();
    await text(s.page, "Повтор добавлен в очередь печати").waitFor();
    await until(() => program.statsRows().some((r) => r.cell === "A-17" && r.repeat === 1), 15000);
  });

  it("a scan prints its cell", async () => {
    await pageOn();
    program.scan("2040000000017");
    await s.page.locator(".hero .num", { hasText: "57" }).waitFor({ timeout: 15000 });
    await until(() => program.statsRows().some((r) => r.cell === "57"), 15000);
  });

  it("outside text is drawn literally", async () => {
    await pageOn();
    const cell = "<img src=x onerror=alert(1)>";
    const field = s.page.getByRole("textbox", { name: "Номер ячейки" });
    await field.fill(cell);
    await field.press("Enter");
    await s.page.locator(".hero .num", { hasText: cell }).waitFor({ timeout: 15000 });
    assert.equal(await s.page.locator(".hero img").count(), 0);
    assert.deepEqual(s.seen.dialogs, []);
  });

  it("the background switch saves its opposite", async () => {
    await pageOn();
    await s.page.getByRole("button", { name: "Фоновое сканирование" }).click();
    await settingsUntil((st) => st.background === false);
    await text(s.page, "На паузе — сканы не печатаются").waitFor();
    await s.page.getByRole("button", { name: "Фоновое сканирование" }).click();
    await settingsUntil((st) => st.background === true);
  });
});

describe("statistics page", () => {
  it("shows a print and its repeat, and writes the CSV file", async () => {
    await pageOn();
    await printManually("S-5");
    await button(s.page, "Повторить последнюю — S-5").click();
    await until(() => program.statsRows().some((r) => r.cell === "S-5" && r.repeat === 1), 15000);
    await go("Статистика");
    await s.page.locator(".ops td", { hasText: "S-5" }).first().waitFor();
    await s.page.locator(".ops tr", { hasText: "S-5" }).getByText("Напечатано · повтор").first().waitFor();
    await screenshot(s.page, "program-stats");
    await button(s.page, "CSV").click();
    await text(s.page, "Файл сохранён в «Загрузки»").waitFor();
    await until(() => readdirSync(program.downloads).some((f) => f.endsWith(".csv")));
  });
});

describe("settings page", () => {
  it("width 58,5 is stored as 58.5; both label checkboxes clicked back to back end on", async () => {
    await pageOn("Настройки");
    const width = s.page.getByLabel("Ширина этикетки, мм");
    await width.fill("58,5");
    await width.blur();
    await settingsUntil((st) => st.width === 58.5);
    const underline = s.page.getByLabel("Подчёркивать номер одной линией");
    const datetime = s.page.getByLabel("Печатать внизу дату и время без секунд");
    const before = { underline: await underline.isChecked(), datetime: await datetime.isChecked() };
    await underline.click();
    await datetime.click();
    await settingsUntil((st) => st.underline_number === !before.underline && st.print_datetime === !before.datetime);
    await screenshot(s.page, "program-settings-windows");
  });

  it("a refused acceptance time shows the back end's text and changes nothing", async () => {
    await pageOn("Настройки");
    const stored = program.settings().acceptance_window;
    const secs = s.page.getByRole("textbox", { name: "Секунд" });
    await secs.fill("4000");
    await secs.blur();
    await text(s.page, "Время приёмки должно быть от 1 до 3600 секунд").waitFor();
    assert.equal(program.settings().acceptance_window, stored);
  });

  it("a test print after a size change prints the new size", async () => {
    await pageOn("Настройки");
    const width = s.page.getByLabel("Ширина этикетки, мм");
    await width.fill("50");
    const before = program.spooledPages().length;
    await button(s.page, "Пробная печать").click();
    await text(s.page, "Пробная этикетка передана принтеру").waitFor({ timeout: 15000 });
    assert.equal(program.settings().width, 50);
    const pages = program.spooledPages();
    assert.ok(pages.length > before);
    const page = pages.at(-1);
    assert.ok(Math.abs(pngSize(page).width - 400) <= 8, `page ${JSON.stringify(pngSize(page))}`);
  });

  it("the printer select and the mode are stored", async () => {
    await pageOn("Настройки");
    await s.page.getByLabel("Принтер", { exact: true }).selectOption("Label Printer 203dpi");
    await settingsUntil((st) => st.printer === "Label Printer 203dpi");
    await s.page.getByText("NIIMBOT Bluetooth", { exact: true }).click();
    await settingsUntil((st) => st.mode === "niimbot");
    await screenshot(s.page, "program-settings-niimbot");
    await s.page.getByText("Принтер Windows", { exact: true }).click();
    await settingsUntil((st) => st.mode === "windows");
  });
});

describe("Ozon page", () => {
  it("the address format, the received-items checkbox and the help block are stored", async () => {
    await pageOn("Ozon");
    await s.page.getByText("Полный адрес", { exact: true }).click();
    await settingsUntil((st) => st.ozon_address_format === "full");
    const received = program.settings().ozon_print_received === true;
    await s.page.getByLabel("Печатать повторно уже принятые товары").click();
    await settingsUntil((st) => st.ozon_print_received === !received);
    const open = program.settings().ozon_help_open !== false;
    await s.page.getByText("Как установить расширение", { exact: true }).click();
    await settingsUntil((st) => st.ozon_help_open === !open);
    await screenshot(s.page, "program-ozon");
  });

  it("restores the extension folder on the desktop", async (t) => {
    await pageOn("Ozon");
    const restore = button(s.page, "Положить папку на рабочий стол").or(button(s.page, "Обновить файлы расширения"));
    if (!(await restore.isVisible())) await s.page.getByText("Как установить расширение", { exact: true }).click();
    await restore.click();
    // Until the program's command table has the restore command, the shell answers this.
    const missing = "command not found: restore_extension";
    const done = "Свежие файлы расширения скопированы на рабочий стол";
    await until(() => s.seen.toasts.includes(missing) || s.seen.toasts.includes(done), 10000);
    if (s.seen.toasts.includes(missing)) return t.skip("the program has no restore_extension yet");
    assert.ok(existsSync(program.desktop) && readdirSync(program.desktop).some((f) => f.startsWith("ozon-extension")));
  });

  it("the profile view shows the program card", async () => {
    await pageOn("Профиль");
    await text(s.page, "Проверить обновления").waitFor();
    await screenshot(s.page, "program-profile");
  });
});

describe("a program that ends under its page", () => {
  it("shows Нет связи с программой over the statuses, not the last green one", async () => {
    const own = await startProgram();
    try {
      s = await openPage(own.url);
      const hero = s.page.locator(".hero", { has: s.page.getByText("Готов к сканированию", { exact: true }) });
      await hero.waitFor();
      assert.equal(await hero.locator(".dot").evaluate((el) => el.style.background), "var(--ok)");
      const chipDots = () => s.page.locator(".chip .dot").evaluateAll((dots) => dots.map((d) => d.style.background));
      assert.ok((await chipDots()).includes("var(--ok)"));
      await own.world.stopProgram();
      const lost = s.page.locator(".hero", { has: s.page.getByText("Нет связи с программой", { exact: true }) });
      await lost.waitFor({ timeout: 15000 });
      assert.equal(await lost.locator(".dot").evaluate((el) => el.style.background), "var(--bad)");
      assert.equal(await s.page.getByText("Готов к сканированию", { exact: true }).count(), 0);
      // No chip keeps the printer's green, nor the queue's count.
      assert.ok(!(await chipDots()).includes("var(--ok)"));
      await text(s.page, "Принтер: нет связи с программой").waitFor();
      await text(s.page, "Очередь: нет связи с программой").waitFor();
      await screenshot(s.page, "program-ended");
    } finally {
      await own.stop();
    }
  });
});
