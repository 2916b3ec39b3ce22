import { REOPEN_TEXT } from "../bridge/failures";

// What the window shows before the first snapshot: loading, or the failure
// with a retry; and, instead of the app, a page that has no token.

// A page opened from a link whose one-time code is spent or expired, or in a
// tab that holds no session of this launch of the program: only a new link
// from the program opens it.
export const SESSION_REFUSED_TEXT = "Ссылка уже использована или устарела. " + REOPEN_TEXT;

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

export function SessionRefusedScreen() {
  return (
    <div className="start-screen">
      <h1>Морвейн</h1>
      <p role="alert" className="error-text">
        {SESSION_REFUSED_TEXT}
      </p>
    </div>
  );
}
