// What the window shows before the first snapshot: loading, or the failure
// with a retry.

export function LoadingScreen() {
  return (
    <div className="start-screen">
      <h1>Морвейн</h1>
      <p>Загружаю данные…</p>
    </div>
  );
}

export function FailureScreen({ error, retry }: { error: string; retry: () => void }) {
  return (
    <div className="start-screen">
      <h1>Морвейн</h1>
      <p role="alert" className="error-text">{"Не удалось открыть программу: " + error}</p>
      <div className="row">
        <button type="button" className="btn pri" onClick={retry}>
          Повторить
        </button>
      </div>
    </div>
  );
}
