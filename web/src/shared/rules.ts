// What the marketplace and statistics pages show, as plain functions of the
// snapshot and the statistics rows.
import type { MarketplaceStatus, Settings, StatsRow, UiState } from "../bridge/types";
import { NO_ANSWER_TEXT, PROGRAM_GONE_TEXT, REOPEN_TEXT } from "../bridge/failures";
import { formatMillimetres } from "./format";

export interface StatusStyle {
  background: string;
  text: string;
  dot: string;
}

const statusStyles: Record<string, StatusStyle> = {
  printed: { background: "--accent-soft", text: "--accent-text", dot: "--ok" },
  ready: { background: "--muted-bg", text: "--muted", dot: "--ok" },
  searching: { background: "--muted-bg", text: "--muted", dot: "--accent" },
  queued: { background: "--accent-soft", text: "--accent-text", dot: "--accent" },
  skipped: { background: "--warn-soft", text: "--warn-text", dot: "--warn" },
  notfound: { background: "--muted-bg", text: "--muted", dot: "--grey" },
  repeat: { background: "--muted-bg", text: "--muted", dot: "--grey" },
  paused: { background: "--muted-bg", text: "--muted", dot: "--grey" },
  error: { background: "--bad-soft", text: "--bad-text", dot: "--bad" },
  denied: { background: "--bad-soft", text: "--bad-text", dot: "--bad" },
  test: { background: "--muted-bg", text: "--text-2", dot: "--accent" },
};

// Ozon's own blue replaces the accent on its printed and queued tiles.
export function statusStyle(marketplace: string, kind: string): StatusStyle | undefined {
  const style = Object.hasOwn(statusStyles, kind) ? statusStyles[kind] : undefined;
  if (style && marketplace === "ozon" && (kind === "printed" || kind === "queued")) {
    return { ...style, background: "--ozon-soft", text: "--ozon-text" };
  }
  return style;
}

// What every view says while the program does not answer, above its
// content: only what is known (no answer, or an address that refuses), never
// a guess at a cause on the program's side (Windows, the scanner, a printer).
export interface ConnectionNotice {
  title: string;
  line: string;
}

export function connectionNotice(gone: boolean): ConnectionNotice {
  if (gone) return { title: PROGRAM_GONE_TEXT, line: "Эта страница к ней больше не подключится. " + REOPEN_TEXT };
  return { title: NO_ANSWER_TEXT, line: "Действия на странице недоступны, пока программа не ответит." };
}

// What the status card shows while the program does not answer: never the
// last status it sent, which may read "ready" with a green dot. The notice
// above the view says why and what to do.
export const LOST_STATUS: MarketplaceStatus = { kind: "lost", cell: "", title: NO_ANSWER_TEXT, detail: "", at: "" };
const lostStyle: StatusStyle = { background: "--bad-soft", text: "--bad-text", dot: "--bad" };

export function shownStatus(snap: Pick<UiState, "status">, marketplace: string, lost: boolean) {
  if (lost) return { status: LOST_STATUS, style: lostStyle };
  const status = snap.status[marketplace]!;
  return { status, style: statusStyle(marketplace, status.kind) };
}

export function tileNumber(status: MarketplaceStatus): string {
  if (status.cell) return status.cell;
  return status.kind === "notfound" ? "?" : "—";
}

export function isLongNumber(number: string): boolean {
  return [...number].length > 4;
}

export function detailLine(status: MarketplaceStatus): string {
  if (status.at && status.kind !== "ready" && status.kind !== "paused") return `${status.detail} · ${status.at}`;
  return status.detail;
}

export function printerChosen(settings: Settings): boolean {
  return settings.mode === "niimbot" ? settings.niimbot_address !== "" : settings.printer !== "";
}

export function printerChipText(settings: Settings): string {
  const name =
    settings.mode === "niimbot"
      ? settings.niimbot_name || "NIIMBOT не выбран"
      : settings.printer || "Принтер не выбран";
  const size = `${formatMillimetres(settings.width)}×${formatMillimetres(settings.height)}`;
  return `${name} · ${size}${settings.vertical ? " · вертикально" : ""}`;
}

// A chip of the page's header: its dot's colour token, if it has a dot, and
// its text.
export interface Chip {
  dot?: string;
  text: string;
}

// While the program does not answer, a chip shows that and no state of its
// own: the last one it had may have been green long ago. Grey, as an unknown
// state: the status card says what went wrong.
const UNREACHABLE_DOT = "--grey";

export function printerChip(settings: Settings, lost: boolean): Chip {
  if (lost) return { dot: UNREACHABLE_DOT, text: "Принтер: нет связи с программой" };
  return { dot: printerChosen(settings) ? "--ok" : "--bad", text: printerChipText(settings) };
}

export function queueChip(snap: Pick<UiState, "queue">, lost: boolean): Chip {
  return { text: lost ? "Очередь: нет связи с программой" : `В очереди: ${snap.queue}` };
}

// The extension's chip, and the outdated one, which has nothing to say while
// the program does not answer.
export function extensionChips(
  snap: Pick<UiState, "ozonSeen" | "ozonExtensionVersion" | "bundledExtensionVersion">,
  lost: boolean,
): { connection: Chip; outdated: Chip | null } {
  if (lost) return { connection: { dot: UNREACHABLE_DOT, text: "Расширение: нет связи с программой" }, outdated: null };
  const connection = ozonConnection(snap);
  return {
    connection: { dot: connection === "connected" ? "--ok" : "--grey", text: ozonConnectionText[connection] },
    outdated: extensionOutdated(snap) ? { text: "Расширение устарело: " + snap.ozonExtensionVersion } : null,
  };
}

export type OzonConnection = "connected" | "silent" | "never";

export function ozonConnection(snap: Pick<UiState, "ozonSeen">): OzonConnection {
  const seen = snap.ozonSeen;
  if (seen === null) return "never";
  if (typeof seen === "number" && seen <= 45) return "connected";
  return "silent";
}

export const ozonConnectionText: Record<OzonConnection, string> = {
  connected: "Расширение подключено",
  silent: "Расширение давно не отвечало",
  never: "Расширение ещё не подключалось",
};

// Plain inequality: a newer installed extension also counts as outdated.
export function extensionOutdated(snap: Pick<UiState, "ozonExtensionVersion" | "bundledExtensionVersion">): boolean {
  const installed = snap.ozonExtensionVersion ?? "";
  const bundled = snap.bundledExtensionVersion ?? "";
  return installed !== "" && bundled !== "" && installed !== bundled;
}

// Hours, minutes and seconds of a stored "YYYY-MM-DDTHH:MM:SS".
export function rowTime(at: string): string {
  return at.slice(11, 19);
}

// "07.03 09:05:01": day, month and time, without the year.
export function rowDayTime(at: string): string {
  return `${at.slice(8, 10)}.${at.slice(5, 7)} ${at.slice(11, 19)}`;
}

export function recentPlace(row: Pick<StatsRow, "cell" | "fullAddress">): string {
  if (row.fullAddress && row.fullAddress !== row.cell) return row.fullAddress;
  return row.cell || "—";
}

export function fullAddressColumn(row: Pick<StatsRow, "cell" | "fullAddress">): string {
  return row.fullAddress && row.fullAddress !== row.cell ? row.fullAddress : "—";
}
