/// <reference types="vite/client" />

// The address of the Ozon pickup-point web application (a build value).
declare const __OZON_WEB_APP__: string;
