// The Wildberries page: what the last scan did, manual printing, the day.
import type { ReactNode } from "react";
import { printerChip } from "../shared/rules";
import { useShared, type Shared } from "../shared/context";
import { HeaderChip } from "./HeaderChip";
import { ManualPrintCard } from "./ManualPrintCard";
import { QueueChip } from "./QueueChip";
import { RecentOperationsCard } from "./RecentOperationsCard";
import { StatusHero } from "./StatusHero";
import { TodayCard } from "./TodayCard";

function PrinterChip() {
  const { settings, connectionLost } = useShared();
  return <HeaderChip chip={printerChip(settings, connectionLost)} />;
}

function BackgroundSwitch() {
  const { settings, save } = useShared();
  const on = settings.background;
  return (
    <>
      <button type="button" className={"switch" + (on ? " on" : "")} aria-pressed={on} onClick={() => void save({ background: !on })}>
        <span className="track" aria-hidden="true">
          <span className="knob" />
        </span>
        Фоновое сканирование
      </button>
      <div className="small muted">{on ? "Сканер слушается в фоне" : "На паузе — сканы не печатаются"}</div>
    </>
  );
}

// The status's own button, when it has one: print a skipped cell anyway, or
// repeat a failed print.
function heroAction({ snap, run, invoke }: Shared): ReactNode {
  const status = snap.status.wb!;
  if (status.kind === "skipped" && snap.skippedCell) {
    return (
      <button type="button" className="btn pri" onClick={() => void run(invoke("print_skipped"))}>
        Напечатать всё равно
      </button>
    );
  }
  if (status.kind === "error" && status.cell) {
    const expectedCell = status.cell;
    return (
      <button type="button" className="btn pri" onClick={() => void run(invoke("repeat_last", { marketplace: "wb", expectedCell }))}>
        Повторить печать
      </button>
    );
  }
  return null;
}

export function WbPage() {
  const shared = useShared();
  return (
    <>
      <div className="head">
        <h1>Wildberries</h1>
        <PrinterChip />
        <QueueChip />
      </div>
      <StatusHero marketplace="wb" actions={heroAction(shared)} side={<BackgroundSwitch />} />
      <div className="grid2">
        <ManualPrintCard marketplace="wb" placeholder="Номер ячейки" />
        <TodayCard marketplace="wb" />
      </div>
      <RecentOperationsCard marketplace="wb" />
    </>
  );
}
