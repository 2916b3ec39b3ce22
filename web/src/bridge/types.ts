// The records the back end sends: the state snapshot and what it holds.

export type Marketplace = "wb" | "ozon";

export interface Settings {
  mode: string;
  printer: string;
  width: number;
  height: number;
  density: number;
  duplicates: number;
  background: boolean;
  autostart: boolean;
  db_path: string;
  acceptance_only: boolean;
  acceptance_window: number;
  reaccept_print: boolean;
  test_mode: boolean;
  ozon_address_format: string;
  ozon_print_received: boolean;
  ozon_help_open: boolean;
  vertical: boolean;
  underline_number: boolean;
  print_datetime: boolean;
  niimbot_address: string;
  niimbot_name: string;
  // Keys the program does not know travel back unchanged.
  [other: string]: unknown;
}

export interface MarketplaceStatus {
  kind: string;
  cell: string;
  title: string;
  detail: string;
  at: string;
}

export interface UpdateInfo {
  version: string;
  notes: string;
  mandatory: boolean;
  ready: boolean;
  phase: string;
  error?: string;
}

export interface UiState {
  version: string;
  settings: Settings;
  status: Record<string, MarketplaceStatus>;
  queue: number;
  dbPath: string;
  dbProblem: string;
  settingsProblem: string;
  // Why the last quiet update was not installed ("" when nothing failed).
  updateProblem: string;
  scanning: boolean;
  last: Record<string, string>;
  skippedCell: string;
  update: UpdateInfo | null;
  ozonSeen?: number | null;
  ozonExtensionVersion: string;
  bundledExtensionVersion: string;
}

export interface StatsSummary {
  all: number;
  printed: number;
  skipped: number;
  notFound: number;
  error: number;
  repeat: number;
  test: number;
}

export interface StatsRow {
  at: string;
  cell: string;
  fullAddress: string;
  result: string;
  error: string;
  repeat: boolean;
  printer: string;
  marketplace?: string;
}

export interface StatsReport {
  summary: StatsSummary;
  events: StatsRow[];
}

export interface NiimbotDevice {
  name: string;
  address: string;
}

export type Period = "today" | "yesterday" | "7" | "30";
