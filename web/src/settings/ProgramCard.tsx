// The program card: version, update check and install.
import { useState } from "react";
import { installUpdate } from "../bridge/bridge";
import { errorText } from "../bridge/failures";
import { Icon } from "../shared/Icon";
import { useShared } from "../shared/context";
import type { UpdateInfo } from "../bridge/types";

export const DEFAULT_CHECK_LINE = "Проверяется при запуске и каждые 30 минут; установка — только по кнопке";

export function checkResultLine(update: UpdateInfo | null): string {
  if (!update) return "Установлена последняя версия";
  if (update.ready) return `Версия ${update.version} скачана и готова к установке`;
  if (update.phase === "error") return update.error || "Ошибка обновления";
  return `Версия ${update.version} скачивается в фоне`;
}

export function ProgramCard() {
  const { snap, invoke, toast, run, setUpdate } = useShared();
  const [line, setLine] = useState(DEFAULT_CHECK_LINE);
  const [checking, setChecking] = useState(false);
  const check = async () => {
    setChecking(true);
    try {
      const update = (await invoke("check_update")) ?? null;
      setUpdate(update);
      setLine(checkResultLine(update));
    } catch (failure) {
      toast(errorText(failure));
    }
    setChecking(false);
  };
  const installed = line.startsWith("Установлена");
  return (
    <section className="card">
      <h2>Программа</h2>
      <div className="medium">{"Версия " + snap.version}</div>
      <div className={installed ? "ok-text" : "small muted"}>{line}</div>
      <div className="row wrap">
        <button type="button" className="btn" disabled={checking} onClick={() => void check()}>
          <Icon name="refresh" />
          {checking ? "Проверяю…" : "Проверить обновления"}
        </button>
        {snap.update?.ready ? (
          <button type="button" className="btn pri" onClick={() => void run(installUpdate(invoke))}>
            {"Установить " + snap.update.version}
          </button>
        ) : null}
      </div>
    </section>
  );
}
