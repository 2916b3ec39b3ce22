// The work card: the WB database and the scan rules.
import { useEffect, useId, useState } from "react";
import { Checkbox } from "../shared/Checkbox";
import { isPositive, parseDecimal, shortestDecimal } from "../shared/format";
import { useShared } from "../shared/context";

function DatabaseField() {
  const { snap, save, run, invoke, fetchState } = useShared();
  const [text, setText] = useState(snap.dbPath);
  const id = useId();
  useEffect(() => setText(snap.dbPath), [snap.dbPath]);
  const locate = async () => {
    await invoke("locate_db");
    await fetchState();
  };
  return (
    <div className="field">
      <label className="lbl" htmlFor={id}>
        База WB
      </label>
      <div className="row">
        <input
          id={id}
          className="fld grow"
          type="text"
          placeholder="Не найдена"
          value={text}
          onChange={(e) => setText(e.target.value)}
          onBlur={() => {
            if (text !== snap.dbPath) void save({ db_path: text });
          }}
        />
        <button type="button" className="btn sm" onClick={() => void run(locate(), "База WB найдена")}>
          Найти
        </button>
      </div>
      {snap.dbProblem ? <div className="error-text">{snap.dbProblem}</div> : null}
    </div>
  );
}

function AcceptanceRule() {
  const { settings, save, latest } = useShared();
  const [text, setText] = useState(() => shortestDecimal(settings.acceptance_window));
  const checkId = useId();
  const leave = () => {
    const value = parseDecimal(text);
    if (isPositive(value) && value !== latest().settings.acceptance_window) void save({ acceptance_window: value });
  };
  return (
    <div className="check">
      <input
        id={checkId}
        type="checkbox"
        checked={settings.acceptance_only}
        onChange={() => void save({ acceptance_only: !settings.acceptance_only })}
      />
      <span>
        <label htmlFor={checkId}>Печатать только при приёмке — товар принят не раньше чем</label>{" "}
        <input
          className="fld sm secs"
          type="text"
          inputMode="decimal"
          aria-label="Секунд"
          value={text}
          onChange={(e) => setText(e.target.value)}
          onBlur={leave}
        />{" "}
        с назад
      </span>
    </div>
  );
}

export function WorkCard() {
  const { settings, save } = useShared();
  const toggle = (key: "reaccept_print" | "autostart" | "test_mode") => () => void save({ [key]: !settings[key] });
  return (
    <section className="card">
      <h2>Работа</h2>
      <DatabaseField />
      <AcceptanceRule />
      {settings.acceptance_only ? (
        <div className="indent">
          <Checkbox label="Печатать и при повторной приёмке" checked={settings.reaccept_print} change={toggle("reaccept_print")}>
            <span className="explain small muted">
              Товар принят раньше, его сканируют в приёмке ещё раз и WB называет ячейку. Выдачу и возврат программа всё
              равно пропустит.
            </span>
          </Checkbox>
        </div>
      ) : null}
      <Checkbox label="Запускать вместе с Windows" checked={settings.autostart} change={toggle("autostart")} />
      <Checkbox label="Режим проверки — показывать результат, но не печатать" checked={settings.test_mode} change={toggle("test_mode")}>
        <span className="explain small muted">
          Сканируйте в приёмке, выдаче или возврате: программа покажет, напечатала бы она этикетку. Принтер молчит.
        </span>
      </Checkbox>
    </section>
  );
}
