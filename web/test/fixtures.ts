// Small records for the tests.
import type { MarketplaceStatus, Settings, StatsSummary, UiState } from "../src/bridge/types";

export function settings(over: Partial<Settings>): Settings {
  return {
    mode: "windows",
    printer: "",
    width: 40,
    height: 30,
    density: 3,
    duplicates: 5,
    background: true,
    autostart: true,
    db_path: "",
    acceptance_only: true,
    acceptance_window: 120,
    reaccept_print: true,
    test_mode: false,
    ozon_address_format: "shelf",
    ozon_print_received: false,
    ozon_help_open: true,
    vertical: false,
    underline_number: false,
    print_datetime: false,
    niimbot_address: "",
    niimbot_name: "",
    ...over,
  };
}

export function status(over: Partial<MarketplaceStatus>): MarketplaceStatus {
  return { kind: "ready", cell: "", title: "Готово", detail: "", at: "", ...over };
}

export function summary(over: Partial<StatsSummary>): StatsSummary {
  return { all: 0, printed: 0, skipped: 0, notFound: 0, error: 0, repeat: 0, test: 0, ...over };
}

export function uiState(over: Partial<UiState> = {}, settingsOver: Partial<Settings> = {}): UiState {
  return {
    version: "2.1.2",
    settings: settings(settingsOver),
    status: { wb: status({}), ozon: status({}) },
    queue: 0,
    dbPath: "",
    dbProblem: "",
    settingsProblem: "",
    updateProblem: "",
    scanning: true,
    last: {},
    skippedCell: "",
    update: null,
    ozonSeen: null,
    ozonExtensionVersion: "",
    bundledExtensionVersion: "",
    ...over,
  };
}
