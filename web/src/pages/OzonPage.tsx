// The Ozon page: the extension's state, what the label shows, manual
// printing, the extension help and the day's operations.
import { useEffect } from "react";
import { Checkbox } from "../shared/Checkbox";
import { extensionChips } from "../shared/rules";
import { useShared } from "../shared/context";
import { ExtensionHelpCard } from "./ExtensionHelpCard";
import { HeaderChip } from "./HeaderChip";
import { ManualPrintCard } from "./ManualPrintCard";
import { QueueChip } from "./QueueChip";
import { RecentOperationsCard } from "./RecentOperationsCard";
import { StatusHero } from "./StatusHero";

export const OZON_POLL_MS = 10000;

const formats = [
  { value: "shelf", label: "Основная ячейка", example: "Пример: 75" },
  { value: "full", label: "Полный адрес", example: "Пример: 75-2" },
];

function WhatToPrintCard() {
  const { settings, save } = useShared();
  return (
    <section className="card">
      <h2>Что печатать</h2>
      <div className="radio-cards" role="radiogroup" aria-label="Формат адреса">
        {formats.map((format) => {
          const chosen = settings.ozon_address_format === format.value;
          return (
            <label key={format.value} className={"radio-card" + (chosen ? " on" : "")}>
              <input
                type="radio"
                className="visually-hidden"
                name="ozon_address_format"
                value={format.value}
                checked={chosen}
                onChange={() => void save({ ozon_address_format: format.value })}
              />
              <span>{format.label}</span>
              <span className="ex">{format.example}</span>
            </label>
          );
        })}
      </div>
      <Checkbox
        label="Печатать повторно уже принятые товары"
        checked={settings.ozon_print_received}
        change={() => void save({ ozon_print_received: !settings.ozon_print_received })}
      />
    </section>
  );
}

export function OzonPage() {
  const { snap, refresh, connectionLost } = useShared();
  useEffect(() => {
    const timer = setInterval(() => void refresh(), OZON_POLL_MS);
    return () => clearInterval(timer);
  }, [refresh]);
  const chips = extensionChips(snap, connectionLost);
  return (
    <>
      <div className="head">
        <h1>Ozon</h1>
        <HeaderChip chip={chips.connection} />
        {chips.outdated ? <HeaderChip chip={chips.outdated} className="warn-text" /> : null}
        <QueueChip />
      </div>
      <StatusHero marketplace="ozon" />
      <div className="grid2">
        <WhatToPrintCard />
        <ManualPrintCard marketplace="ozon" placeholder="Например, 75-2" />
      </div>
      <ExtensionHelpCard />
      <RecentOperationsCard marketplace="ozon" />
    </>
  );
}
