// Typing a cell to print, and repeating the last label.
import { useState } from "react";
import { Icon } from "../shared/Icon";
import { useShared } from "../shared/context";
import type { Marketplace } from "../bridge/types";

export function ManualPrintCard({ marketplace, placeholder }: { marketplace: Marketplace; placeholder: string }) {
  const { snap, run, invoke } = useShared();
  const [cell, setCell] = useState("");
  const lastCell = snap.last[marketplace] ?? "";
  const canPrint = cell.trim() !== "";

  const print = async () => {
    if (!canPrint) return;
    const printed = await run(invoke("print_manual", { marketplace, cell }), "Задание добавлено в очередь печати");
    if (printed) setCell("");
  };
  const repeat = () =>
    void run(invoke("repeat_last", { marketplace, expectedCell: lastCell }), "Повтор добавлен в очередь печати");

  return (
    <section className="card">
      <h2>Напечатать вручную</h2>
      <div className="row">
        <input
          className="fld grow"
          type="text"
          aria-label="Номер ячейки"
          placeholder={placeholder}
          value={cell}
          onChange={(e) => setCell(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") void print();
          }}
        />
        <button type="button" className={"btn " + (marketplace === "ozon" ? "oz" : "pri")} disabled={!canPrint} onClick={() => void print()}>
          Напечатать
        </button>
      </div>
      <div className="row">
        <button type="button" className="btn ghost sm" disabled={!lastCell} onClick={repeat}>
          <Icon name="repeat" size={16} />
          {"Повторить последнюю" + (lastCell ? " — " + lastCell : "")}
        </button>
      </div>
    </section>
  );
}
