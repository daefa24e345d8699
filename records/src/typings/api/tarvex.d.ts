// =============================================================================
//  tarvex:core  (tarvex scripting API typings)
// =============================================================================
//  tarvex writes and overwrites this file every time a session starts, so
//  edits made here are lost on the next launch.
// =============================================================================

declare module "tarvex:core" {
  /** One of the eight ANSI colour names. */
  export type AnsiColorName =
    | "black" | "red" | "green" | "yellow"
    | "blue" | "magenta" | "cyan" | "white";

  /** A colour of the theme: the default, echoed text, script output, warnings. */
  export type RoleColorName = "default" | "echo" | "output" | "warn";

  /**
   * A colour: a name (a bare ANSI name is its bright variant), true colour
   * with channels 0 to 255, or an ANSI colour with its brightness chosen.
   */
  export type Color =
    | AnsiColorName
    | RoleColorName
    | { r: number; g: number; b: number }
    | { color: AnsiColorName; bold: boolean };

  /** Coloured, possibly clickable text, built with `style` and `link`. */
  export interface StyledText {
    readonly __tarvexStyled: true;
    /** The plain text of every run. */
    toString(): string;
  }

  /** The modifier keys held when a link was clicked. */
  export interface LinkClick {
    shift: boolean;
    ctrl: boolean;
    alt: boolean;
  }

  /**
   * A template tag that colours its text, and a refinement: `style.red`,
   * `style.bgBlue`, `style.fg({ r: 255, g: 128, b: 0 })`, `style({ fg, bg })`.
   * Interpolated styled text keeps what it set and inherits the rest.
   */
  export interface StyleBuilder {
    (strings: TemplateStringsArray, ...values: unknown[]): StyledText;
    (colors: { fg?: Color | null; bg?: Color | null }): StyleBuilder;
    fg(color: Color): StyleBuilder;
    bg(color: Color): StyleBuilder;
    readonly black: StyleBuilder;
    readonly red: StyleBuilder;
    readonly green: StyleBuilder;
    readonly yellow: StyleBuilder;
    readonly blue: StyleBuilder;
    readonly magenta: StyleBuilder;
    readonly cyan: StyleBuilder;
    readonly white: StyleBuilder;
    readonly default: StyleBuilder;
    readonly echo: StyleBuilder;
    readonly output: StyleBuilder;
    readonly warn: StyleBuilder;
    readonly bgBlack: StyleBuilder;
    readonly bgRed: StyleBuilder;
    readonly bgGreen: StyleBuilder;
    readonly bgYellow: StyleBuilder;
    readonly bgBlue: StyleBuilder;
    readonly bgMagenta: StyleBuilder;
    readonly bgCyan: StyleBuilder;
    readonly bgWhite: StyleBuilder;
  }

  /** What an echo accepts: text, styled text, or use as a template tag. */
  export interface Echo {
    (text: string | StyledText | unknown): void;
    (strings: TemplateStringsArray, ...values: unknown[]): void;
  }

  /** A pane of a session: the main pane, a split terminal, or a widgets pane. */
  export interface Pane {
    readonly name: string;
    readonly kind: "terminal" | "widgets";
    readonly isMain: boolean;
    /** False when `split` found a pane of that name already. */
    readonly created: boolean;
    echo: Echo;
    /** Clears the pane's scrollback. */
    clear(): void;
    /** Closes the pane; the main pane cannot be closed. */
    close(): void;
    /** A new pane beside this one, or the existing pane of that name. */
    split(
      direction: "left" | "right" | "top" | "bottom",
      spec: {
        name: string;
        width?: number;
        height?: number;
        terminal?: boolean;
        titleBar?: "normal" | "always-show";
      },
    ): Pane;
  }

  /** The session's panes by name, in any letter case: `session.panes.chat`. */
  export type PaneRegistry = {
    get(name: string): Pane | undefined;
    list(): Pane[];
    exists(name: string): boolean;
  } & { readonly [name: string]: Pane | undefined };

  /** A session: this one or another of the user's connected sessions. */
  export interface Session {
    readonly id: number;
    echo: Echo;
    /** Sends a line as if the user had typed it: aliases and separators apply. */
    send(line: string): void;
    /** Sends a line to the game exactly as given. */
    sendRaw(line: string): void;
    /** Rebuilds the session's scripts. */
    reload(): void;
    readonly profile: { name?: string; subtext?: string };
    readonly mainPane: Pane;
    readonly panes: PaneRegistry;
  }

  /** One style run of a line; offsets are bytes of its UTF-8 text. */
  export interface StyleSpan {
    begin: number;
    end: number;
    fg: Color;
    bg: Color;
  }

  /**
   * A line: the one being processed, or an already shown one from `buffer`.
   * Offsets are bytes of the line's UTF-8 text.
   */
  export interface Line {
    readonly text: string;
    readonly styles: StyleSpan[] | undefined;
    readonly number: number;
    insert(text: string | StyledText, begin: number, end?: number, colors?: { fg?: Color; bg?: Color }): void;
    replaceAt(text: string | StyledText, begin: number, end: number): void;
    highlightAt(begin: number, end: number, colors: { fg?: Color; bg?: Color }): void;
    removeAt(begin: number, end: number): void;
    /** Edits the first occurrence of `text`; false when there is none. */
    replace(text: string, replacement: string | StyledText): boolean;
    highlight(text: string, colors: { fg?: Color; bg?: Color }): boolean;
    remove(text: string): boolean;
    /** Hides the line being processed. */
    gag(): void;
    /** Shows the line being processed in that pane instead of the main pane. */
    redirect(pane: Pane | string): void;
    /** Shows the line being processed in that pane as well. */
    copy(pane: Pane | string): void;
  }

  export interface Alias {
    readonly name: string;
    /** False when a singleton of the same name existed already. */
    readonly created: boolean;
    enabled: boolean;
    readonly pattern: string;
    delete(): void;
  }
  export type Trigger = Alias;

  export interface Timer {
    readonly name: string;
    readonly intervalMs: number;
    readonly repeat: boolean;
    readonly fireLimit: number;
    readonly fires: number;
    enabled: boolean;
    delete(): void;
  }

  export interface Hotkey {
    readonly name: string;
    readonly key: string;
    readonly modifiers: string[];
    enabled: boolean;
    delete(): void;
  }

  export interface Registry<T> {
    get(name: string): T | undefined;
    list(): string[];
    exists(name: string): boolean;
  }

  export type Patterns = string | RegExp | Array<string | RegExp>;
  export type Script = string | ((...args: any[]) => unknown);

  export type ScriptLanguage = "plaintext" | "js" | "ts";
  export interface SavedAlias {
    pattern: string;
    script?: string;
    enabled?: boolean;
    language?: ScriptLanguage;
    package?: string;
  }
  export interface SavedTrigger {
    patterns?: string[];
    rawPatterns?: string[];
    antiPatterns?: string[];
    script?: string;
    enabled?: boolean;
    prompt?: boolean;
    language?: ScriptLanguage;
    package?: string;
  }
  export interface SavedHotkey {
    key: string;
    modifiers?: string[];
    script?: string;
    enabled?: boolean;
    language?: ScriptLanguage;
    package?: string;
  }
  export interface SavedHandle<T> {
    readonly name: string;
    def(): T;
    /** Reads the saved definition again; false when it is gone. */
    refresh(): boolean;
    update(patch: Partial<T>): boolean;
    delete(): boolean;
  }
  export interface SavedRegistry<T> {
    save(name: string, def: T): SavedHandle<T>;
    get(name: string): SavedHandle<T> | undefined;
    list(): string[];
    exists(name: string): boolean;
    delete(name: string): boolean;
  }

  /** A store binding for widget properties. */
  export interface StoreBinding {
    readonly __tarvexStoreBinding: number;
    readonly fallback?: string;
    readonly format?: string;
  }

  /** Published state: read live, written by assignment or `set`. */
  export interface StateHandle<T = any> {
    value: T;
    /** The state before your newest writes; read-only. */
    readonly previousValue: T | undefined;
    set(value: T): void;
    set(path: string, value: unknown): void;
    bind(path?: string, options?: { fallback?: unknown; format?: string }): StoreBinding;
  }

  export interface EventHandle<T = unknown> {
    emit(payload?: T): void;
  }

  export interface DerivedHandle<T = any> {
    readonly value: T;
    bind(path?: string, options?: { fallback?: unknown; format?: string }): StoreBinding;
    off(): void;
  }

  export interface Subscription {
    off(): void;
  }

  export interface EventConsumer<T = unknown> {
    on(handler: (payload: T) => void): Subscription;
    once(handler: (payload: T) => void): Subscription;
    once(): Promise<T>;
  }

  /**
   * State another producer publishes, read live and never written: the default export of
   * `tarvex:state/gmcp`, `tarvex:state/msdp` and a package's `tarvex:state/owner/name`.
   */
  export interface StateConsumer<T = any> {
    readonly value: T;
    /** The state before the producer's newest writes. */
    readonly previousValue: T | undefined;
    /** Calls `handler` with a frozen snapshot after every change (below `path` when given). */
    watch(handler: (snapshot: T) => void): Subscription;
    watch(path: string, handler: (snapshot: unknown) => void): Subscription;
    /** Like `watch`, with the written path, relative to the watched one, first. */
    onWrite(handler: (path: string, snapshot: T) => void): Subscription;
    onWrite(path: string, handler: (path: string, snapshot: unknown) => void): Subscription;
  }

  export interface Settings {
    commandSeparator: string;
    rawLinePrefix: string;
    scrollbackLength: number | bigint;
    terminalFontFamily: string;
    terminalFontSize: number;
    /** Absent when lines wrap at the pane's width. */
    terminalLineLength?: number;
    theme: string;
    commandInputBehavior: "selectAllClearOnBlur" | "selectAll" | "clear";
    /** Absent until the window has sent it; every colour is "#rrggbb". */
    palette?: {
      /** The eight normal ANSI colours, then the eight bright ones. */
      ansi: string[];
      foreground: string;
      background: string;
      echo: string;
      warn: string;
      output: string;
      selection: string;
      inputBackground: string;
      accent?: string;
    };
  }

  export const session: Session;
  export function currentSession(): Session;
  export const id: number;
  /** The session's map; its types are in tarvex-mapper.d.ts. */
  export const mapper: Mapper;
  export const send: (line: string) => void;
  export const sendRaw: (line: string) => void;
  export const echo: Echo;
  export const reload: () => void;
  export const style: StyleBuilder;
  /** Clickable text: a command to send, or a handler to call. */
  export function link(action: string | ((click: LinkClick) => void)): (strings: TemplateStringsArray, ...values: unknown[]) => StyledText;
  /** From an alias handler: false sends the typed command to the game as well. */
  export function capture(consume?: boolean): void;
  export const line: Line;
  export const buffer: { line(number: number): Line };
  /** Values kept across sessions and reloads, as JSON. */
  export const vars: Record<string, any>;
  export function byName(profileName: string): Session | undefined;
  export function getSessions(): Session[];
  export function getProfile(): { name?: string; subtext?: string };
  export function getSettings(): Settings;
  /** The absolute data folder of these scripts, where read and write grants resolve. */
  export function getDataDir(): string;
  export const userAutomations: {
    aliases: SavedRegistry<SavedAlias>;
    triggers: SavedRegistry<SavedTrigger>;
    hotkeys: SavedRegistry<SavedHotkey>;
  };

  export function createAlias(
    patterns: Patterns,
    script: Script,
    options?: { name?: string; singleton?: boolean; fireLimit?: number },
  ): Alias;
  export function createTrigger(
    patterns:
      | string
      | RegExp
      | { patterns?: Array<string | RegExp>; rawPatterns?: Array<string | RegExp>; antiPatterns?: Array<string | RegExp> },
    script: Script,
    options?: {
      name?: string;
      prompt?: boolean;
      enabled?: boolean;
      singleton?: boolean;
      fireLimit?: number;
      lineLimit?: number;
    },
  ): Trigger;
  export function createTriggers<K extends string>(
    definitions: Record<
      K,
      {
        script: Script;
        patterns?: Array<string | RegExp>;
        rawPatterns?: Array<string | RegExp>;
        antiPatterns?: Array<string | RegExp>;
        prompt?: boolean;
        enabled?: boolean;
        singleton?: boolean;
        fireLimit?: number;
        lineLimit?: number;
      }
    >,
  ): Record<K, Trigger>;
  export function createTimer(
    options: { intervalMs: number; name?: string; repeat?: boolean; fireLimit?: number },
    handler: (timer: Timer) => void,
  ): Timer;
  export function createHotkey(
    keySpec: { key: string; modifiers?: string[] },
    handler: () => void,
    options?: { name?: string },
  ): Hotkey;
  export const aliases: Registry<Alias>;
  export const triggers: Registry<Trigger>;
  export const timers: Registry<Timer> & { list(): string[] };
  export const hotkeys: Registry<Hotkey>;

  export function createState<T = any>(name: string): StateHandle<T>;
  export function createEvent<T = unknown>(name: string): EventHandle<T>;
  export function createProcedure<A = unknown>(
    name: string,
    implementation: (args: A, sender: unknown) => unknown,
  ): {};
  export function createDerived<S, T>(
    name: string,
    source: { readonly value: S; watch(handler: (snapshot: S) => void): Subscription },
    compute: (snapshot: S) => T,
  ): DerivedHandle<T>;
  /**
   * An event by its producer and name, for names known only at run time. The platform's own
   * producers have a fixed set of events (sys: connect, disconnect, send, receive; gmcp and
   * msdp: ready, closed; map: room): any other name there is refused. GMCP messages such as
   * Room.Info are not events: they are state, read through `tarvex:state/gmcp`.
   */
  export const events: { lookup<T = unknown>(producer: string, name: string): EventConsumer<T> };

  /**
   * Controls GMCP. What the game sends is kept as state, one member per package and message:
   *
   *     import gmcp from "tarvex:state/gmcp";
   *     gmcp.watch((tree) => { const room = tree?.Room?.Info; ... });
   */
  export const gmcp: {
    readonly enabled: boolean;
    onReady(callback: () => void): void;
    send(name: string, data?: unknown): void;
    enableModule(name: string, version?: number): void;
    disableModule(name: string): void;
    mergeKeys(...names: string[]): void;
  };

  const api: {
    session: Session;
    id: number;
    send: typeof send;
    sendRaw: typeof sendRaw;
    echo: typeof echo;
    style: typeof style;
    link: typeof link;
    line: typeof line;
    vars: typeof vars;
    gmcp: typeof gmcp;
  };
  export default api;
}

// The platform's own state and events. GMCP and MSDP data are one tree each, by package and
// message name ("Room.Info" is at `value.Room.Info`); every event payload is `{}` except
// where named.
declare module "tarvex:state/gmcp" {
  import type { StateConsumer } from "tarvex:core";
  /** Every GMCP message the game sent this connection, by package and message name. */
  const gmcp: StateConsumer<Record<string, any>>;
  export { gmcp };
  export default gmcp;
}

declare module "tarvex:state/msdp" {
  import type { StateConsumer } from "tarvex:core";
  /** Every MSDP variable the game reported this connection, by name. */
  const msdp: StateConsumer<Record<string, any>>;
  export { msdp };
  export default msdp;
}

declare module "tarvex:events/gmcp" {
  import type { EventConsumer } from "tarvex:core";
  /** GMCP came on for the connection. */
  export const ready: EventConsumer<{}>;
  /** GMCP went off, or the connection ended. */
  export const closed: EventConsumer<{}>;
}

declare module "tarvex:events/msdp" {
  import type { EventConsumer } from "tarvex:core";
  export const ready: EventConsumer<{}>;
  export const closed: EventConsumer<{}>;
}

declare module "tarvex:events/sys" {
  import type { EventConsumer } from "tarvex:core";
  export const connect: EventConsumer<{}>;
  export const disconnect: EventConsumer<{}>;
  /** A command on its way to the game (none while the game hides what is typed). */
  export const send: EventConsumer<{ command: string }>;
  /** A line from the game. */
  export const receive: EventConsumer<{ text: string }>;
}

declare module "tarvex:events/map" {
  import type { EventConsumer } from "tarvex:core";
  /** The player's room changed; the number is null when the room is not known. */
  export const room: EventConsumer<{ areaId: string; roomNumber: number | null }>;
}
