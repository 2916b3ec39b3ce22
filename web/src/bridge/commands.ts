// The back end's commands as the page calls them, with their arguments and
// answers: the TypeScript twin of the program's command table
// (src/app/command_table.cpp, and the update commands of
// src/app/update_wiring.cpp). A command added there is added here.
//
// Casing of a new wire field: settings keys are snake_case as in
// settings.json; command arguments, the snapshot and the records in it are
// camelCase.
import type {
  Marketplace,
  MarketplaceStatus,
  NiimbotDevice,
  Period,
  Settings,
  StatsReport,
  UiState,
  UpdateInfo,
} from "./types";

type NoArgs = Record<string, never>;

export interface StatsQuery {
  period: Period;
  marketplace: Marketplace;
}

export interface Commands {
  get_state: { args: NoArgs; result: UiState };
  save_settings: { args: { settings: Settings }; result: UiState };
  // The path found; the page asks get_state after it.
  locate_db: { args: NoArgs; result: string };
  print_manual: { args: { marketplace: Marketplace; cell: string }; result: null };
  repeat_last: { args: { marketplace: Marketplace; expectedCell: string }; result: null };
  print_skipped: { args: NoArgs; result: null };
  test_print: { args: { settings: Settings }; result: null };
  // Base64 of a PNG image.
  label_preview: {
    args: { cell: string; width: number; height: number; vertical: boolean; underlineNumber: boolean; printDatetime: boolean };
    result: string;
  };
  list_printers: { args: NoArgs; result: string[] };
  find_niimbot: { args: NoArgs; result: NiimbotDevice[] };
  get_stats: { args: { query: StatsQuery }; result: StatsReport };
  // The path of the written file.
  export_csv: { args: { query: StatsQuery }; result: string };
  // The folder the files were copied to.
  restore_extension: { args: NoArgs; result: string };
  check_update: { args: NoArgs; result: UpdateInfo | null };
  // A successful install ends the program before it answers.
  install_update: { args: NoArgs; result: null };
}

// The events the page listens to, with their payloads.
export interface Events {
  status: { marketplace: Marketplace; status: MarketplaceStatus };
  queue: number;
  update: UpdateInfo | null;
  "stats-changed": null;
}

export type CommandName = keyof Commands;
export type CommandArgs<C extends CommandName> = Commands[C]["args"];
export type CommandResult<C extends CommandName> = Commands[C]["result"];

// A command without arguments may be called without them.
export type Invoke = <C extends CommandName>(
  name: C,
  ...args: CommandArgs<C> extends NoArgs ? [args?: NoArgs] : [args: CommandArgs<C>]
) => Promise<CommandResult<C>>;
