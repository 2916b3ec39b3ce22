import { describe, expect, it } from "vitest";
import {
  connectionNotice,
  detailLine,
  extensionChips,
  extensionOutdated,
  fullAddressColumn,
  isLongNumber,
  ozonConnection,
  printerChip,
  printerChipText,
  printerChosen,
  queueChip,
  recentPlace,
  rowDayTime,
  rowTime,
  shownStatus,
  statusStyle,
  tileNumber,
} from "../src/shared/rules";
import { installButtonLabel, updateBannerShown } from "../src/shell/Banners";
import { checkResultLine } from "../src/settings/ProgramCard";
import { printerOptions } from "../src/settings/PrinterCard";
import { shownTiles } from "../src/stats/StatsPage";
import { counterText } from "../src/shared/Counter";
import { counterOf, failedStats } from "../src/shared/stats-loader";
import { outputProblems } from "../build/check-dist";
import { settings, status, summary } from "./fixtures";

describe("status tile", () => {
  it("a lost connection shows its own state, never the last green status", () => {
    const snap = { status: { wb: status({ kind: "ready", title: "Готов к сканированию" }) } };
    expect(shownStatus(snap, "wb", false).style?.dot).toBe("--ok");
    const lost = shownStatus(snap, "wb", true);
    expect(lost.status.title).toBe("Нет связи с программой");
    expect(lost.style).toEqual({ background: "--bad-soft", text: "--bad-text", dot: "--bad" });
    expect(tileNumber(lost.status)).toBe("—");
  });

  it.each([
    { name: "NoAnswer", gone: false, title: "Нет связи с программой", line: "Действия на странице недоступны, пока программа не ответит." },
    {
      name: "Gone",
      gone: true,
      title: "Программа закрыта",
      line: "Эта страница к ней больше не подключится. Откройте «Морвейн» снова из значка в трее.",
    },
  ])("connection notice: $name", ({ gone, title, line }) => expect(connectionNotice(gone)).toEqual({ title, line }));

  it.each([
    { name: "cell shown", s: status({ kind: "printed", cell: "75" }), number: "75" },
    { name: "not found without cell", s: status({ kind: "notfound", cell: "" }), number: "?" },
    { name: "error without cell", s: status({ kind: "error", cell: "" }), number: "—" },
    { name: "ready without cell", s: status({ kind: "ready", cell: "" }), number: "—" },
  ])("$name", ({ s, number }) => expect(tileNumber(s)).toBe(number));

  it.each([
    { number: "1234", long: false },
    { number: "12345", long: true },
    { number: "75-2-1", long: true },
    { number: "—", long: false },
  ])("'$number' long: $long", ({ number, long }) => expect(isLongNumber(number)).toBe(long));

  it.each([
    { name: "wb printed", m: "wb", kind: "printed", bg: "--accent-soft", text: "--accent-text", dot: "--ok" },
    { name: "ozon printed", m: "ozon", kind: "printed", bg: "--ozon-soft", text: "--ozon-text", dot: "--ok" },
    { name: "ozon queued", m: "ozon", kind: "queued", bg: "--ozon-soft", text: "--ozon-text", dot: "--accent" },
    { name: "ozon error keeps red", m: "ozon", kind: "error", bg: "--bad-soft", text: "--bad-text", dot: "--bad" },
    { name: "test", m: "wb", kind: "test", bg: "--muted-bg", text: "--text-2", dot: "--accent" },
    { name: "skipped", m: "wb", kind: "skipped", bg: "--warn-soft", text: "--warn-text", dot: "--warn" },
  ])("$name", ({ m, kind, bg, text, dot }) => expect(statusStyle(m, kind)).toEqual({ background: bg, text, dot }));

  it("an unknown kind has no colours", () => {
    expect(statusStyle("wb", "mystery")).toBeUndefined();
    expect(statusStyle("wb", "constructor")).toBeUndefined();
  });
});

describe("detail line", () => {
  it.each([
    { name: "queued shows time", kind: "queued", at: "10:11:12", line: "Ячейка 5 · 10:11:12" },
    { name: "ready without time", kind: "ready", at: "10:11:12", line: "Ячейка 5" },
    { name: "paused without time", kind: "paused", at: "10:11:12", line: "Ячейка 5" },
    { name: "empty time", kind: "printed", at: "", line: "Ячейка 5" },
  ])("$name", ({ kind, at, line }) => expect(detailLine(status({ kind, at, detail: "Ячейка 5" }))).toBe(line));
});

describe("printer chip", () => {
  it.each([
    { name: "windows, none chosen", s: settings({}), chosen: false, text: "Принтер не выбран · 40×30" },
    { name: "windows printer", s: settings({ printer: "Godex", width: 58.25 }), chosen: true, text: "Godex · 58,3×30" },
    { name: "vertical", s: settings({ printer: "P", vertical: true }), chosen: true, text: "P · 40×30 · вертикально" },
    { name: "niimbot none", s: settings({ mode: "niimbot", printer: "P" }), chosen: false, text: "NIIMBOT не выбран · 40×30" },
    {
      name: "niimbot address without name",
      s: settings({ mode: "niimbot", niimbot_address: "AA:BB" }),
      chosen: true,
      text: "NIIMBOT не выбран · 40×30",
    },
    { name: "niimbot chosen", s: settings({ mode: "niimbot", niimbot_address: "AA", niimbot_name: "B1-1" }), chosen: true, text: "B1-1 · 40×30" },
  ])("$name", ({ s, chosen, text }) => {
    expect(printerChosen(s)).toBe(chosen);
    expect(printerChipText(s)).toBe(text);
  });
});

describe("Ozon extension", () => {
  it.each([
    { name: "45 s connected", seen: 45 as number | null | undefined, state: "connected" },
    { name: "0 s connected", seen: 0, state: "connected" },
    { name: "46 s silent", seen: 46, state: "silent" },
    { name: "null never", seen: null, state: "never" },
    { name: "missing reads as silence", seen: undefined, state: "silent" },
  ])("$name", ({ seen, state }) => {
    const snap = seen === undefined ? {} : { ozonSeen: seen };
    expect(ozonConnection(snap)).toBe(state);
  });

  it.each([
    { name: "older installed", installed: "1.2.0", bundled: "1.10.0", outdated: true },
    { name: "newer installed", installed: "1.10.0", bundled: "1.2.0", outdated: true },
    { name: "same", installed: "1.2.0", bundled: "1.2.0", outdated: false },
    { name: "not reported", installed: "", bundled: "1.2.0", outdated: false },
    { name: "no bundled copy", installed: "1.2.0", bundled: "", outdated: false },
  ])("$name", ({ installed, bundled, outdated }) =>
    expect(extensionOutdated({ ozonExtensionVersion: installed, bundledExtensionVersion: bundled })).toBe(outdated),
  );
});

describe("header chips", () => {
  // A snapshot where every chip would be green or say something.
  const snap = { queue: 2, ozonSeen: 3, ozonExtensionVersion: "1.0.0", bundledExtensionVersion: "1.1.0" };
  const chosen = settings({ printer: "Godex" });

  it("show the snapshot while the program answers", () => {
    expect(printerChip(chosen, false)).toEqual({ dot: "--ok", text: "Godex · 40×30" });
    expect(printerChip(settings({}), false)).toEqual({ dot: "--bad", text: "Принтер не выбран · 40×30" });
    expect(queueChip(snap, false)).toEqual({ text: "В очереди: 2" });
    expect(extensionChips(snap, false)).toEqual({
      connection: { dot: "--ok", text: "Расширение подключено" },
      outdated: { text: "Расширение устарело: 1.0.0" },
    });
    expect(extensionChips({ ...snap, ozonSeen: null }, false).connection.dot).toBe("--grey");
  });

  it("show that the program does not answer, and no state of their own, while it does not", () => {
    const chips = [printerChip(chosen, true), queueChip(snap, true), extensionChips(snap, true).connection];
    expect(chips.map((c) => c.text)).toEqual([
      "Принтер: нет связи с программой",
      "Очередь: нет связи с программой",
      "Расширение: нет связи с программой",
    ]);
    for (const chip of chips) expect([undefined, "--grey"]).toContain(chip.dot);
    expect(extensionChips(snap, true).outdated).toBeNull();
  });
});

describe("statistics counters", () => {
  const answer = { report: { summary: summary({ printed: 3 }), events: [] } };
  it.each([
    { name: "NothingYet", shown: null, value: undefined, text: "…" },
    { name: "AnswerOfZero", shown: answer, key: "skipped", value: 0, text: "0" },
    { name: "AnswerOfThree", shown: answer, value: 3, text: "3" },
    { name: "FailedRequest", shown: failedStats(new Error("cut")), value: null, text: "—" },
    { name: "RefusedWithText", shown: failedStats("База занята"), value: null, text: "—" },
  ] as const)("$name", ({ shown, key, value, text }) => {
    const counted = counterOf(shown, key ?? "printed");
    expect(counted).toBe(value);
    expect(counterText(counted)).toBe(text);
  });

  it("a failure keeps the program's own text, else says statistics did not load", () => {
    expect(failedStats("База занята")).toEqual({ error: "База занята" });
    expect(failedStats(new Error("cut"))).toEqual({ error: "Не удалось загрузить статистику" });
  });
});

describe("statistics times and places", () => {
  it("times come from the stored local time", () => {
    expect(rowTime("2024-03-07T09:05:01")).toBe("09:05:01");
    expect(rowDayTime("2024-03-07T09:05:01")).toBe("07.03 09:05:01");
  });

  it.each([
    { name: "address differs", cell: "75", full: "75-2-1", recent: "75-2-1", column: "75-2-1" },
    { name: "address equals cell", cell: "75", full: "75", recent: "75", column: "—" },
    { name: "no address", cell: "75", full: "", recent: "75", column: "—" },
    { name: "neither", cell: "", full: "", recent: "—", column: "—" },
  ])("$name", ({ cell, full, recent, column }) => {
    expect(recentPlace({ cell, fullAddress: full })).toBe(recent);
    expect(fullAddressColumn({ cell, fullAddress: full })).toBe(column);
  });

  it.each([
    { name: "no test rows: six tiles", test: 0, count: 6 },
    { name: "test rows: seven tiles", test: 1, count: 7 },
  ])("$name", ({ test, count }) => expect(shownTiles(summary({ test }))).toHaveLength(count));

  it("six tiles while no report exists", () => expect(shownTiles(undefined)).toHaveLength(6));
});

describe("printer select options", () => {
  it.each([
    { name: "nothing stored", stored: "", list: ["A", "B"], values: ["", "A", "B"] },
    { name: "stored in list", stored: "B", list: ["A", "B"], values: ["A", "B"] },
    { name: "stored not in list", stored: "Old", list: ["A"], values: ["Old", "A"] },
    { name: "list loading", stored: "Old", list: null, values: ["Old"] },
    { name: "empty list", stored: "", list: [], values: [""] },
  ])("$name", ({ stored, list, values }) => expect(printerOptions(stored, list).map((o) => o.value)).toEqual(values));
});

describe("updates", () => {
  const update = (over: object) => ({ version: "2.2.0", notes: "", mandatory: false, ready: false, phase: "downloading", ...over });

  it.each([
    { name: "none", u: null, line: "Установлена последняя версия" },
    { name: "ready", u: update({ ready: true, phase: "ready" }), line: "Версия 2.2.0 скачана и готова к установке" },
    { name: "error text", u: update({ phase: "error", error: "Подпись не сошлась" }), line: "Подпись не сошлась" },
    { name: "error without text", u: update({ phase: "error" }), line: "Ошибка обновления" },
    { name: "downloading", u: update({}), line: "Версия 2.2.0 скачивается в фоне" },
  ])("check result: $name", ({ u, line }) => expect(checkResultLine(u)).toBe(line));

  it.each([
    { name: "ready", u: update({ ready: true, phase: "ready" }), label: "Установить" },
    { name: "error", u: update({ phase: "error" }), label: "Повторить в профиле" },
    { name: "downloading", u: update({}), label: "Скачивается…" },
  ])("banner button: $name", ({ u, label }) => expect(installButtonLabel(u)).toBe(label));

  it.each([
    { name: "no update", u: null, dismissed: "", shown: false },
    { name: "new", u: update({}), dismissed: "", shown: true },
    { name: "put off", u: update({}), dismissed: "2.2.0", shown: false },
    { name: "other version put off", u: update({}), dismissed: "2.1.9", shown: true },
    { name: "mandatory cannot be put off", u: update({ mandatory: true }), dismissed: "2.2.0", shown: true },
  ])("banner shown: $name", ({ u, dismissed, shown }) => expect(updateBannerShown(u, dismissed)).toBe(shown));
});

describe("build output check", () => {
  const four = ["assets/InterVariable-Ab1_.ttf", "assets/index-Cd2-.css", "assets/index-Ef3.js", "index.html"];
  const page = '<script type="module" crossorigin src="/assets/index-Ef3.js"></script>';
  it.each([
    { name: "the four files", files: four, html: page, problems: 0 },
    { name: "a split chunk", files: [...four, "assets/chunk-X1.js"], html: page, problems: 1 },
    { name: "no font", files: four.slice(1), html: page, problems: 1 },
    { name: "an inline script", files: four, html: page + "<script>alert(1)</script>", problems: 1 },
    { name: "an inline style", files: four, html: page + "<style>p{}</style>", problems: 1 },
  ])("$name", ({ files, html, problems }) => expect(outputProblems(files, html)).toHaveLength(problems));
});
