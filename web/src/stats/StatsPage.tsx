// Counters and every operation of one marketplace and period, and the CSV.
import { useState } from "react";
import { Counter } from "../shared/Counter";
import { resultLabel } from "../shared/format";
import { Icon } from "../shared/Icon";
import { fullAddressColumn, rowDayTime } from "../shared/rules";
import { counterOf, useStatsReport, type StatsShown } from "../shared/stats-loader";
import { useShared } from "../shared/context";
import type { Marketplace, Period, StatsSummary } from "../bridge/types";

const marketplaces: [Marketplace, string][] = [
  ["wb", "Wildberries"],
  ["ozon", "Ozon"],
];
const periods: [Period, string][] = [
  ["today", "Сегодня"],
  ["yesterday", "Вчера"],
  ["7", "7 дней"],
  ["30", "30 дней"],
];

export const counterTiles: { label: string; key: keyof StatsSummary; colour?: string }[] = [
  { label: "Получено", key: "all" },
  { label: "Напечатано", key: "printed", colour: "--ok-text" },
  { label: "Пропущено", key: "skipped", colour: "--warn-text" },
  { label: "Не найдено", key: "notFound" },
  { label: "Ошибки", key: "error", colour: "--bad-text" },
  { label: "Повторы", key: "repeat" },
  { label: "Проверка", key: "test", colour: "--accent-text" },
];

export function shownTiles(summary: StatsSummary | undefined) {
  return counterTiles.filter((tile) => tile.key !== "test" || (summary?.test ?? 0) !== 0);
}

function Segments<T extends string>(props: { label: string; options: [T, string][]; value: T; choose: (v: T) => void }) {
  return (
    <div className="seg inline" role="group" aria-label={props.label}>
      {props.options.map(([value, text]) => (
        <button
          key={value}
          type="button"
          className={value === props.value ? "on" : undefined}
          aria-pressed={value === props.value}
          onClick={() => props.choose(value)}
        >
          {text}
        </button>
      ))}
    </div>
  );
}

// Rows only from an answer; "no operations" only for an answer without rows.
function OperationsTable({ shown }: { shown: StatsShown }) {
  const report = shown?.report;
  if (report && !report.events.length) return <div className="empty">За этот период операций нет</div>;
  return (
    <table className="ops">
      <thead>
        <tr>
          <th>Время</th>
          <th>Ячейка</th>
          <th>Полный адрес</th>
          <th>Результат</th>
          <th>Принтер</th>
        </tr>
      </thead>
      <tbody>
        {(report?.events ?? []).map((row, index) => {
          const label = resultLabel(row);
          return (
            <tr key={index}>
              <td className="muted">{rowDayTime(row.at)}</td>
              <td>
                <b>{row.cell || "—"}</b>
              </td>
              <td>{fullAddressColumn(row)}</td>
              <td>
                <span className="dot" style={{ background: `var(${label.colour})` }} /> {label.text}
              </td>
              <td className="muted">{row.printer || "—"}</td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}

export function StatsPage() {
  const { invoke, statsTick, run, connectionLost } = useShared();
  const [marketplace, setMarketplace] = useState<Marketplace>("wb");
  const [period, setPeriod] = useState<Period>("today");
  const shown = useStatsReport(invoke, period, marketplace, statsTick);
  const exportCsv = () =>
    void run(invoke("export_csv", { query: { period, marketplace } }), "Файл сохранён в «Загрузки»");
  return (
    <>
      <div className="head">
        <h1>Статистика</h1>
        <Segments label="Маркетплейс" options={marketplaces} value={marketplace} choose={setMarketplace} />
        <Segments label="Период" options={periods} value={period} choose={setPeriod} />
        <button type="button" className="btn sm" onClick={exportCsv}>
          <Icon name="download" size={16} />
          CSV
        </button>
      </div>
      <div className="stat-cards">
        {shownTiles(shown?.report?.summary).map((tile) => (
          <div key={tile.key}>
            <span className="small muted">{tile.label}</span>
            <Counter value={counterOf(shown, tile.key)} style={tile.colour ? { color: `var(${tile.colour})` } : undefined} />
          </div>
        ))}
      </div>
      {/* The connection banner above says why while the program does not answer. */}
      {shown?.error && !connectionLost ? (
        <div className="banner bad" role="alert">
          <div className="txt">{shown.error + " · Повторите открытие раздела"}</div>
        </div>
      ) : null}
      <section className="card ops-card">
        <OperationsTable shown={shown} />
      </section>
    </>
  );
}
