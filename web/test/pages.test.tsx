// What the pages show before anything has answered and while the program
// does not answer, as their first paint renders it (no effect has run, so no
// statistics answer has come).
import type { ReactElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import type { Invoke } from "../src/bridge/commands";
import { SharedContext, type Shared } from "../src/shared/context";
import { OzonPage } from "../src/pages/OzonPage";
import { RecentOperationsCard } from "../src/pages/RecentOperationsCard";
import { TodayCard } from "../src/pages/TodayCard";
import { WbPage } from "../src/pages/WbPage";
import { UpdateProblemBanner } from "../src/shell/Banners";
import { StatsPage } from "../src/stats/StatsPage";
import { ConnectionBanner } from "../src/shell/Banners";
import { status, uiState } from "./fixtures";

// A program whose last snapshot had everything green: a printer, the
// scanner ready, the extension just seen.
function shared(connectionLost: boolean, programGone = false): Shared {
  const snap = uiState(
    {
      status: { wb: status({ kind: "ready", title: "Готов к сканированию" }), ozon: status({ kind: "printed", cell: "75" }) },
      queue: 2,
      ozonSeen: 3,
      ozonExtensionVersion: "1.0.0",
      bundledExtensionVersion: "1.1.0",
    },
    { printer: "Godex" },
  );
  const never = () => new Promise<never>(() => {});
  return {
    snap,
    connectionLost,
    programGone,
    refresh: async () => {},
    statsTick: 0,
    toast: () => {},
    go: () => {},
    run: async () => true,
    settings: snap.settings,
    save: async () => true,
    fetchState: never,
    invoke: never as unknown as Invoke,
    latest: () => snap,
    setUpdate: () => {},
  };
}

const paint = (page: ReactElement, lost = false, gone = false) =>
  renderToStaticMarkup(<SharedContext.Provider value={shared(lost, gone)}>{page}</SharedContext.Provider>);

describe("a program that does not answer", () => {
  it.each([
    { name: "WB page", page: <WbPage />, chips: ["Принтер: нет связи с программой", "Очередь: нет связи с программой"] },
    { name: "Ozon page", page: <OzonPage />, chips: ["Расширение: нет связи с программой", "Очередь: нет связи с программой"] },
  ])("$name: no green dot and no state of its own; every chip says so", ({ page, chips }) => {
    expect(paint(page)).toContain("var(--ok)");
    const lost = paint(page, true);
    expect(lost).not.toContain("var(--ok)");
    expect(lost).not.toContain("Готов к сканированию");
    expect(lost).not.toContain("Расширение подключено");
    expect(lost).not.toContain("Расширение устарело");
    expect(lost).not.toContain("В очереди: 2");
    for (const chip of chips) expect(lost).toContain(chip);
  });

  // What the program's own texts would blame: none of it can be known of a
  // program that does not answer.
  const blamed = /Windows|скан|принтер/i;
  const heroText = (markup: string) => markup.match(/<section class="card hero"[\s\S]*?<\/section>/)![0].replace(/<[^>]+>/g, " ");

  it.each([
    { name: "WB page, no answer", page: <WbPage />, gone: false },
    { name: "Ozon page, no answer", page: <OzonPage />, gone: false },
    { name: "WB page, program gone", page: <WbPage />, gone: true },
    { name: "Ozon page, program gone", page: <OzonPage />, gone: true },
  ])("$name: the status card says so and blames nothing else", ({ page, gone }) => {
    const hero = heroText(paint(page, true, gone));
    expect(hero).toContain("Нет связи с программой");
    expect(hero).not.toMatch(blamed);
  });

  it.each([
    { name: "no answer", gone: false, says: "Действия на странице недоступны, пока программа не ответит.", not: "трее" },
    { name: "program gone", gone: true, says: "Откройте «Морвейн» снова из значка в трее.", not: "пока программа не ответит" },
  ])("$name: the banner above every view says what to do", ({ gone, says, not }) => {
    expect(paint(<ConnectionBanner />)).toBe("");
    const banner = paint(<ConnectionBanner />, true, gone);
    expect(banner).toContain(says);
    expect(banner).not.toContain(not);
    expect(banner).not.toMatch(blamed);
  });
});

const loadingCounters = (markup: string) => markup.match(/<b class="loading" aria-busy="true"/g)?.length ?? 0;

describe("statistics before their first answer", () => {
  it("today's three counters show that they load, not 0", () => {
    const markup = paint(<TodayCard marketplace="wb" />);
    expect(loadingCounters(markup)).toBe(3);
    expect(markup).not.toMatch(/<b[^>]*>0<\/b>/);
  });

  it("the statistics page's six counters show that they load, and the table has no rows yet", () => {
    const markup = paint(<StatsPage />);
    expect(loadingCounters(markup)).toBe(6);
    expect(markup).not.toMatch(/<b[^>]*>0<\/b>/);
    expect(markup).toContain("<th>Время</th>");
    expect(markup).not.toContain("За этот период операций нет");
  });

  it("the latest operations say that they load, not that nothing was scanned", () => {
    const markup = paint(<RecentOperationsCard marketplace="wb" />);
    expect(markup).toContain("Загружаю…");
    expect(markup).not.toContain("Сегодня ещё ничего не сканировали");
  });
});

describe("a quiet update that was not installed", () => {
  const withProblem = (updateProblem: string): Shared => ({ ...shared(false), snap: uiState({ updateProblem }) });
  const banner = (problem: string, read: boolean) =>
    renderToStaticMarkup(
      <SharedContext.Provider value={withProblem(problem)}>
        <UpdateProblemBanner read={read} markRead={() => {}} />
      </SharedContext.Provider>,
    );

  it("is told in the program's words until the user has read it", () => {
    const text = "Обновление до версии 2.1.3 не установлено: файл программы был занят.";
    expect(banner(text, false)).toContain(text);
    expect(banner(text, false)).toContain("Понятно");
    expect(banner(text, true)).toBe("");
  });

  it("shows nothing when nothing failed", () => {
    expect(banner("", false)).toBe("");
  });
});
