// What the page must show on every view once its program has ended under
// it, on the stand-in bridge and on the real program alike.
import assert from "node:assert/strict";
import { until } from "./page-session.mjs";
import { screenshot } from "./paths.mjs";

export const VIEWS = ["Wildberries", "Ozon", "Статистика", "Настройки", "Профиль"];
export const GONE_TITLE = "Программа закрыта";
export const GONE_LINE = "Эта страница к ней больше не подключится. Откройте «Морвейн» снова из значка в трее.";

export const connectionBanner = (page) => page.locator(".banner[role=alert]");
// Controls of the view and its banners that would ask the program.
export const enabledControls = (page) => page.locator(".main :is(button, input, select, textarea):enabled").count();
// What the page says of the program's state: its status card, banners, error
// lines and empty-list texts.
const said = (page) => page.locator(".hero, .banner, .error-text, [role=alert], .empty").allInnerTexts();
// The counters as seen: the number or its sign, without the words for a
// screen reader.
export const counters = async (page) =>
  (await page.locator(".mini-stats b, .stat-cards b").allInnerTexts()).map((t) => t.split("\n")[0]);

export async function visit(page, view) {
  await page.getByRole("navigation", { name: "Разделы" }).getByRole("button", { name: view, exact: true }).click();
  await page.getByRole("heading", { name: view, exact: true }).waitFor();
}

// Visits every view, the one shown last: each says that the program is gone
// and how to open it again, has no control that would ask it, blames no
// cause of its own (Windows, scans, printers), shows no counter it has no
// answer for as 0 and no empty-list text without an answer.
export async function expectGoneOnEveryView(page, screenshotName) {
  await connectionBanner(page).getByText(GONE_TITLE, { exact: true }).waitFor({ timeout: 15000 });
  for (const view of [...VIEWS.slice(1), VIEWS[0]]) {
    await visit(page, view);
    await connectionBanner(page).getByText(GONE_LINE, { exact: true }).waitFor();
    assert.equal(await enabledControls(page), 0, view);
    // The view's own requests have failed by now.
    if (view === "Настройки") await page.getByText("Нет связи с программой", { exact: true }).waitFor();
    if (view === "Статистика" || view === "Wildberries") await until(async () => (await counters(page)).every((c) => c === "—"));
    const blaming = (await said(page)).filter((t) => /Windows|скан|принтер/i.test(t) || t.includes("пока программа не ответит"));
    assert.deepEqual(blaming, [], view);
    for (const empty of ["За этот период операций нет", "Сегодня ещё ничего не сканировали"])
      assert.equal(await page.getByText(empty, { exact: true }).count(), 0, `${view}: ${empty}`);
  }
  if (screenshotName) await screenshot(page, screenshotName);
}
