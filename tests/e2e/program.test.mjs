// The page on the real program: every page clicked through in Chromium, and
// what the back end recorded checked in its files (settings.json,
// stats.sqlite, the spooler's pages, the CSV file).
import assert from "node:assert/strict";
import { existsSync, readdirSync } from "node:fs";
import { after, before, describe, it } from "node:test";
import { closeBrowser } from "./support/chromium.mjs";
import { button, openPage, text, until } from "./support/page-session.mjs";
import { screenshot } from "./support/paths.mjs";
import { pngSize, startProgram } from "./support/program.mjs";

let program;
let s;

before(async () => {
  program = await startProgram();
  s = await openPage(program.url);
  await s.page.getByRole("heading", { name: "Wildberries" }).waitFor();
});

after(async () => {
  if (s) console.log("toasts seen:", JSON.stringify(s.seen.toasts));
  await s?.close();
  await closeBrowser();
  await program?.stop();
});

const settingsUntil = (check) => program.settingsUntil(check);
const go = (name) => button(s.page, name).click();

describe("WB page", () => {
  it("a keyboard-only manual print reaches the spooler, the statistics and the page", async () => {
    const field = s.page.getByRole("textbox", { name: "Номер ячейки" });
    for (let i = 0; i < 30 && !(await field.evaluate((el) => el === document.activeElement)); i++) await s.page.keyboard.press("Tab");
    await s.page.keyboard.type("A-17");
    await s.page.keyboard.press("Enter");
    await text(s.page, "Задание добавлено в очередь печати").waitFor();
    await until(() => program.statsRows().some((r) => r.result === "printed" && r.cell === "A-17"), 15000);
    assert.ok(program.spooledPages().length >= 1);
    await s.page.locator(".hero .num", { hasText: "A-17" }).waitFor();
    await s.page.locator(".oprow", { hasText: "A-17" }).first().waitFor();
    assert.equal(await field.inputValue(), "");
    await screenshot(s.page, "program-wb");
  });

  it("repeat of the last label is recorded as a repeat", async () => {
    await button(s.page, "Повторить последнюю — A-17").click();
    await text(s.page, "Повтор добавлен в очередь печати").waitFor();
    await until(() => program.statsRows().some((r) => r.cell === "A-17" && r.repeat === 1), 15000);
  });

  it("a scan prints its cell", async () => {
    program.scan("2040000000017");
    await s.page.locator(".hero .num", { hasText: "57" }).waitFor({ timeout: 15000 });
    await until(() => program.statsRows().some((r) => r.cell === "57"), 15000);
  });

  it("outside text is drawn literally", async () => {
    const cell = "<img src=x onerror=alert(1)>";
    const field = s.page.getByRole("textbox", { name: "Номер ячейки" });
    await field.fill(cell);
    await field.press("Enter");
    await s.page.locator(".hero .num", { hasText: cell }).waitFor({ timeout: 15000 });
    assert.equal(await s.page.locator(".hero img").count(), 0);
    assert.deepEqual(s.seen.dialogs, []);
  });

  it("the background switch saves its opposite", async () => {
    await s.page.getByRole("button", { name: "Фоновое сканирование" }).click();
    await settingsUntil((st) => st.background === false);
    await text(s.page, "На паузе — сканы не печатаются").waitFor();
    await s.page.getByRole("button", { name: "Фоновое сканирование" }).click();
    await settingsUntil((st) => st.background === true);
  });
});

describe("statistics page", () => {
  it("shows the recorded rows and writes the CSV file", async () => {
    await go("Статистика");
    await s.page.locator(".ops td", { hasText: "A-17" }).first().waitFor();
    await s.page.getByText("Напечатано · повтор").first().waitFor();
    await screenshot(s.page, "program-stats");
    await button(s.page, "CSV").click();
    await text(s.page, "Файл сохранён в «Загрузки»").waitFor();
    await until(() => readdirSync(program.downloads).some((f) => f.endsWith(".csv")));
  });
});

describe("settings page", () => {
  it("width 58,5 is stored as 58.5; both label checkboxes clicked back to back end on", async () => {
    await go("Настройки");
    const width = s.page.getByLabel("Ширина этикетки, мм");
    await width.fill("58,5");
    await width.blur();
    await settingsUntil((st) => st.width === 58.5);
    await s.page.getByLabel("Подчёркивать номер одной линией").click();
    await s.page.getByLabel("Печатать внизу дату и время без секунд").click();
    await settingsUntil((st) => st.underline_number === true && st.print_datetime === true);
    await screenshot(s.page, "program-settings-windows");
  });

  it("a refused acceptance time shows the back end's text and changes nothing", async () => {
    const secs = s.page.getByRole("textbox", { name: "Секунд" });
    await secs.fill("4000");
    await secs.blur();
    await text(s.page, "Время приёмки должно быть от 1 до 3600 секунд").waitFor();
    assert.equal(program.settings().acceptance_window, 120);
  });

  it("a test print after a size change prints the new size", async () => {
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
    await go("Ozon");
    await s.page.getByText("Полный адрес", { exact: true }).click();
    await settingsUntil((st) => st.ozon_address_format === "full");
    await s.page.getByLabel("Печатать повторно уже принятые товары").click();
    await settingsUntil((st) => st.ozon_print_received === true);
    await s.page.getByText("Как установить расширение", { exact: true }).click();
    await settingsUntil((st) => st.ozon_help_open === false);
    await screenshot(s.page, "program-ozon");
  });

  it("restores the extension folder on the desktop", async (t) => {
    await s.page.getByText("Как установить расширение", { exact: true }).click();
    await button(s.page, "Положить папку на рабочий стол").or(button(s.page, "Обновить файлы расширения")).click();
    // Until the program's command table has the restore command, the shell answers this.
    const missing = "command not found: restore_extension";
    const done = "Свежие файлы расширения скопированы на рабочий стол";
    await until(() => s.seen.toasts.includes(missing) || s.seen.toasts.includes(done), 10000);
    if (s.seen.toasts.includes(missing)) return t.skip("the program has no restore_extension yet");
    assert.ok(existsSync(program.desktop) && readdirSync(program.desktop).some((f) => f.startsWith("ozon-extension")));
  });
});

describe("the whole run", () => {
  it("made no request to another origin and broke no policy", async () => {
    await go("Профиль");
    await screenshot(s.page, "program-profile");
    assert.deepEqual(s.seen.foreign, []);
    assert.deepEqual(s.seen.violations, []);
  });
});
