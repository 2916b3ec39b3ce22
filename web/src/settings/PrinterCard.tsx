// The printer card: printer kind and choice, label size and layout.
import { useEffect, useId, useState } from "react";
import { errorText } from "../bridge/failures";
import { Checkbox } from "../shared/Checkbox";
import { Icon } from "../shared/Icon";
import { useShared } from "../shared/context";
import type { NiimbotDevice } from "../bridge/types";
import { SIZE_PROBLEM, sizeChanged, typedSize, type SizeTexts } from "./size";

export function printerOptions(stored: string, list: string[] | null): { value: string; label: string }[] {
  const options: { value: string; label: string }[] = [];
  if (!stored) options.push({ value: "", label: "— выберите принтер —" });
  else if (!list?.includes(stored)) options.push({ value: stored, label: stored });
  for (const name of list ?? []) options.push({ value: name, label: name });
  return options;
}

function Segmented(props: { label: string; name: string; options: [string, string][]; value: string; choose: (v: string) => void }) {
  return (
    <div className="seg" role="radiogroup" aria-label={props.label}>
      {props.options.map(([value, text]) => (
        <label key={value} className={value === props.value ? "on" : undefined}>
          <input
            type="radio"
            className="visually-hidden"
            name={props.name}
            value={value}
            checked={value === props.value}
            onChange={() => props.choose(value)}
          />
          {text}
        </label>
      ))}
    </div>
  );
}

function WindowsPrinter() {
  const { settings, save, invoke } = useShared();
  const [list, setList] = useState<string[] | null>(null);
  // The command's own failure: only an empty answer is Windows' silence.
  const [failure, setFailure] = useState("");
  const id = useId();
  const load = () => {
    setList(null);
    setFailure("");
    invoke("list_printers").then(
      (names) => setList(Array.isArray(names) ? names.map(String) : []),
      (reason: unknown) => {
        setFailure(errorText(reason));
        setList([]);
      },
    );
  };
  useEffect(load, [invoke]);
  return (
    <div className="field">
      <label className="lbl" htmlFor={id}>
        Принтер
      </label>
      <select id={id} className="fld" value={settings.printer} onChange={(e) => void save({ printer: e.target.value })}>
        {printerOptions(settings.printer, list).map((o) => (
          <option key={o.value} value={o.value}>
            {o.label}
          </option>
        ))}
      </select>
      {list === null ? <div className="small muted">Загружаю список принтеров…</div> : null}
      {list?.length === 0 ? (
        <div className="row">
          <span className="error-text">{failure || "Windows не вернула список принтеров за 7 секунд."}</span>
          <button type="button" className="btn sm" onClick={load}>
            Повторить
          </button>
        </div>
      ) : null}
    </div>
  );
}

function NiimbotPrinter() {
  const { settings, save, invoke, toast } = useShared();
  const [searching, setSearching] = useState(false);
  const [picks, setPicks] = useState<NiimbotDevice[]>([]);
  const address = settings.niimbot_address;
  const choose = (device: NiimbotDevice) =>
    save({ mode: "niimbot", niimbot_address: device.address, niimbot_name: device.name });

  const search = async () => {
    setSearching(true);
    try {
      const devices = await invoke("find_niimbot");
      if (!devices.length) toast("NIIMBOT не найден — включите принтер и Bluetooth");
      else if (devices.length === 1) {
        const device = devices[0]!;
        if (await choose(device)) {
          toast("Выбран " + device.name);
          setPicks([]);
        }
      } else {
        setPicks(devices);
        toast("Найдено несколько принтеров — выберите свой");
      }
    } catch (failure) {
      toast(errorText(failure));
    }
    setSearching(false);
  };

  return (
    <>
      <div className="row shaded">
        <span className="dot" style={{ background: address ? "var(--ok)" : "var(--grey)" }} />
        <span className="grow">
          {address ? `${settings.niimbot_name || "NIIMBOT"} · ${address}` : "Принтер не выбран"}
        </span>
        <button type="button" className="btn sm" disabled={searching} onClick={() => void search()}>
          <Icon name="bt" size={16} />
          {searching ? "Ищу…" : address ? "Найти другой" : "Найти"}
        </button>
      </div>
      {picks.length > 1 ? (
        <div className="field">
          <span className="lbl">Выберите свой NIIMBOT</span>
          <div className="row wrap">
            {picks.map((device) => (
              <button
                key={device.address}
                type="button"
                className="btn sm"
                onClick={() => void choose(device).then(() => setPicks([]))}
              >
                {device.name + " · " + device.address}
              </button>
            ))}
          </div>
        </div>
      ) : null}
    </>
  );
}

function SizeFields({ size }: { size: SizeTexts }) {
  const { save, toast, latest } = useShared();
  const widthId = useId();
  const heightId = useId();
  const leave = () => {
    const typed = typedSize(size, latest().settings);
    if (!typed) return toast(SIZE_PROBLEM);
    if (sizeChanged(typed, latest().settings)) void save(typed);
  };
  return (
    <div className="grid2 pair">
      <div className="field">
        <label className="lbl" htmlFor={widthId}>
          Ширина этикетки, мм
        </label>
        <input id={widthId} className="fld" type="text" inputMode="decimal" value={size.width.text} onChange={(e) => size.edit("width", e.target.value)} onBlur={leave} />
      </div>
      <div className="field">
        <label className="lbl" htmlFor={heightId}>
          Высота этикетки, мм
        </label>
        <input id={heightId} className="fld" type="text" inputMode="decimal" value={size.height.text} onChange={(e) => size.edit("height", e.target.value)} onBlur={leave} />
      </div>
    </div>
  );
}

export function PrinterCard({ size }: { size: SizeTexts }) {
  const { settings, save } = useShared();
  const densityId = useId();
  const niimbot = settings.mode === "niimbot";
  return (
    <section className="card">
      <h2>Принтер</h2>
      <Segmented
        label="Тип принтера"
        name="mode"
        options={[
          ["windows", "Принтер Windows"],
          ["niimbot", "NIIMBOT Bluetooth"],
        ]}
        value={settings.mode}
        choose={(mode) => void save({ mode })}
      />
      {niimbot ? <NiimbotPrinter /> : <WindowsPrinter />}
      <SizeFields size={size} />
      <div className="field">
        <span className="lbl">
          Номер на этикетке
        </span>
        <Segmented
          label="Номер на этикетке"
          name="vertical"
          options={[
            ["false", "Горизонтально"],
            ["true", "Вертикально"],
          ]}
          value={String(settings.vertical)}
          choose={(value) => void save({ vertical: value === "true" })}
        />
      </div>
      {niimbot ? (
        <div className="field">
          <label className="lbl" htmlFor={densityId}>
            Насыщенность печати
          </label>
          <select id={densityId} className="fld" value={settings.density} onChange={(e) => void save({ density: Number(e.target.value) })}>
            {[1, 2, 3, 4, 5].map((n) => (
              <option key={n} value={n}>
                {n === 3 ? "3 — обычная" : n === 5 ? "5 — максимальная" : String(n)}
              </option>
            ))}
          </select>
        </div>
      ) : null}
      <Checkbox label="Подчёркивать номер одной линией" checked={settings.underline_number} change={() => void save({ underline_number: !settings.underline_number })} />
      <Checkbox label="Печатать внизу дату и время без секунд" checked={settings.print_datetime} change={() => void save({ print_datetime: !settings.print_datetime })} />
    </section>
  );
}
