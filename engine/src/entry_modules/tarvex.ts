// The tarvex_ops extension's entry module: the scripting API object that user scripts, local
// modules and packages program against, built over the ops, and the globals that the
// generated tarvex: modules call. Everything here runs on the session's runtime thread inside
// one isolate; handles hold only ids and names and read live state through the ops.
import {
    op_tarvex_alias_exists,
    op_tarvex_buffer_get_styles,
    op_tarvex_buffer_get_text,
    op_tarvex_capture,
    op_tarvex_copy,
    op_tarvex_create_hotkey,
    op_tarvex_create_javascript_function_alias,
    op_tarvex_create_javascript_function_trigger,
    op_tarvex_create_simple_alias,
    op_tarvex_create_simple_trigger,
    op_tarvex_data_dir,
    op_tarvex_delete_user_alias,
    op_tarvex_delete_user_hotkey,
    op_tarvex_delete_user_trigger,
    op_tarvex_emit,
    op_tarvex_gag,
    op_tarvex_get_alias,
    op_tarvex_get_current_line,
    op_tarvex_get_current_line_number,
    op_tarvex_get_current_line_styles,
    op_tarvex_get_current_session,
    op_tarvex_get_session_character,
    op_tarvex_get_sessions,
    op_tarvex_get_settings,
    op_tarvex_get_trigger,
    op_tarvex_get_user_alias,
    op_tarvex_get_user_hotkey,
    op_tarvex_get_user_trigger,
    op_tarvex_gmcp_disable_module,
    op_tarvex_gmcp_enable_module,
    op_tarvex_gmcp_enabled,
    op_tarvex_gmcp_merge_keys,
    op_tarvex_gmcp_send,
    op_tarvex_highlight,
    op_tarvex_insert,
    op_tarvex_interop_declare,
    op_tarvex_interop_resolve_consumer_root,
    op_tarvex_interop_resolve_procedure_root,
    op_tarvex_interop_resolve_creator,
    op_tarvex_interop_resolve_event,
    op_tarvex_interop_resolve_previous_root,
    op_tarvex_interop_resolve_producer_root,
    op_tarvex_line_highlight,
    op_tarvex_line_insert,
    op_tarvex_line_remove,
    op_tarvex_line_replace,
    op_tarvex_line_splice,
    op_tarvex_list_aliases,
    op_tarvex_list_triggers,
    op_tarvex_list_user_aliases,
    op_tarvex_list_user_hotkeys,
    op_tarvex_list_user_triggers,
    op_tarvex_off,
    op_tarvex_on,
    op_tarvex_pane_clear,
    op_tarvex_pane_close,
    op_tarvex_pane_echo,
    op_tarvex_pane_echo_styled,
    op_tarvex_pane_list,
    op_tarvex_pane_resolve,
    op_tarvex_pane_split,
    op_tarvex_param_get,
    op_tarvex_procedure_on,
    op_tarvex_procedure_post,
    op_tarvex_redirect,
    op_tarvex_remove,
    op_tarvex_remove_alias,
    op_tarvex_remove_hotkey,
    op_tarvex_remove_trigger,
    op_tarvex_replace,
    op_tarvex_save_user_alias,
    op_tarvex_save_user_hotkey,
    op_tarvex_save_user_trigger,
    op_tarvex_session_echo,
    op_tarvex_session_echo_styled,
    op_tarvex_session_reload,
    op_tarvex_session_send,
    op_tarvex_session_send_raw,
    op_tarvex_set_alias_enabled,
    op_tarvex_set_trigger_enabled,
    op_tarvex_splice,
    op_tarvex_store_bind,
    op_tarvex_store_get,
    op_tarvex_store_get_tagged,
    op_tarvex_store_keys,
    op_tarvex_store_previous_get,
    op_tarvex_store_previous_get_tagged,
    op_tarvex_store_previous_keys,
    op_tarvex_store_set,
    op_tarvex_store_unwatch,
    op_tarvex_store_watch,
    op_tarvex_trigger_exists,
    op_tarvex_validate_name,
} from "ext:core/ops";

type Any = any;

function typeName(value: unknown): string {
    if (value === null) return "null";
    if (Array.isArray(value)) return "array";
    return typeof value;
}

function isObject(value: unknown): value is Record<string, Any> {
    return value !== null && typeof value === "object";
}

function defineGlobal(name: string, value: unknown, configurable = false): void {
    Object.defineProperty(globalThis, name, {
        value,
        enumerable: false,
        writable: false,
        configurable,
    });
}

function parseJson(text: unknown): Any {
    if (typeof text !== "string") return null;
    try {
        return JSON.parse(text);
    } catch {
        return null;
    }
}

// undefined and values without a JSON form travel as the JSON text null.
function jsonText(value: unknown): string {
    return JSON.stringify(value === undefined ? null : value) ?? "null";
}

function deepFreeze<T>(value: T): T {
    if (isObject(value) && !Object.isFrozen(value)) {
        Object.freeze(value);
        for (const key of Object.keys(value)) deepFreeze((value as Any)[key]);
    }
    return value;
}

function currentSessionId(): Any {
    return op_tarvex_get_current_session();
}

function echoNotice(text: string): void {
    op_tarvex_session_echo(currentSessionId(), text);
}

// ---------------------------------------------------------------------------------------------
// Styled text

const kStyledBrand = Symbol.for("tarvex.styledText");
const kAnsiNames = ["black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"];
const kRoleNames = ["default", "echo", "output", "warn"];

interface Run {
    text: string;
    fg: Any;
    bg: Any;
    link: Any;
}

class StyledText {
    readonly runs: Run[];
    constructor(runs: Run[]) {
        this.runs = runs;
    }
    toString(): string {
        let text = "";
        for (const run of this.runs) text += run.text;
        return text;
    }
}
Object.defineProperty(StyledText.prototype, kStyledBrand, { value: true });
Object.defineProperty(StyledText.prototype, "__tarvexStyled", { value: true });

function isStyled(value: unknown): value is StyledText {
    return isObject(value) && (value as Any)[kStyledBrand] === true;
}

function isTemplate(value: unknown): value is TemplateStringsArray {
    return Array.isArray(value) && Array.isArray((value as Any).raw);
}

function channel(value: number): number {
    const rounded = Math.round(value);
    if (!Number.isFinite(rounded)) return 0;
    return Math.min(255, Math.max(0, rounded));
}

function checkColor(color: unknown): Any {
    if (typeof color === "string") {
        if (kAnsiNames.includes(color) || kRoleNames.includes(color)) return color;
        throw new TypeError(
            `Unknown color name ${JSON.stringify(color)} (expected an ANSI name or ` +
                `${kRoleNames.map((n) => JSON.stringify(n)).join("/")})`,
        );
    }
    if (isObject(color)) {
        const { r, g, b } = color;
        if (typeof r === "number" && typeof g === "number" && typeof b === "number") {
            return { r: channel(r), g: channel(g), b: channel(b) };
        }
        if (typeof color.color === "string") {
            if (!kAnsiNames.includes(color.color)) {
                throw new TypeError(
                    `Unknown ANSI color ${JSON.stringify(color.color)} in { color, bold }`,
                );
            }
            return { color: color.color, bold: Boolean(color.bold) };
        }
    }
    throw new TypeError("Expected a color: an ANSI/theme name, { r, g, b }, or { color, bold }");
}

// Adjacent runs whose attributes are the same (names by value, objects by identity) merge.
function appendRun(runs: Run[], text: string, fg: Any, bg: Any, link: Any): void {
    if (text === "") return;
    const last = runs[runs.length - 1];
    if (last !== undefined && last.fg === fg && last.bg === bg && last.link === link) {
        last.text += text;
        return;
    }
    runs.push({ text, fg, bg, link });
}

function buildFragment(strings: TemplateStringsArray, values: unknown[], fg: Any, bg: Any, link: Any) {
    const runs: Run[] = [];
    for (let i = 0; i < strings.length; i++) {
        appendRun(runs, strings[i] ?? strings.raw[i], fg, bg, link);
        if (i >= values.length) continue;
        const value = values[i];
        if (isStyled(value)) {
            for (const run of value.runs) {
                appendRun(runs, run.text, run.fg ?? fg, run.bg ?? bg, run.link ?? link);
            }
        } else {
            appendRun(runs, String(value), fg, bg, link);
        }
    }
    return new StyledText(runs);
}

function capitalised(name: string): string {
    return name[0].toUpperCase() + name.slice(1);
}

// A shorthand builder is made on first access and then kept as a plain data property, so a
// chain like style.red.bgBlue used for every line allocates its builders once.
function defineLazy(target: object, key: string, make: () => unknown): void {
    Object.defineProperty(target, key, {
        configurable: true,
        enumerable: false,
        get() {
            const value = make();
            Object.defineProperty(target, key, { value, enumerable: true });
            return value;
        },
    });
}

function makeBuilder(fg: Any, bg: Any): Any {
    const builder: Any = function (first: unknown, ...rest: unknown[]) {
        if (isTemplate(first)) return buildFragment(first, rest, fg, bg, undefined);
        if (isObject(first)) {
            return makeBuilder(
                first.fg == null ? fg : checkColor(first.fg),
                first.bg == null ? bg : checkColor(first.bg),
            );
        }
        throw new TypeError("style(...) expects { fg?, bg? }, or use it as a template tag");
    };
    builder.fg = (color: unknown) => makeBuilder(checkColor(color), bg);
    builder.bg = (color: unknown) => makeBuilder(fg, checkColor(color));
    for (const name of [...kAnsiNames, ...kRoleNames]) {
        defineLazy(builder, name, () => makeBuilder(name, bg));
    }
    for (const name of kAnsiNames) {
        defineLazy(builder, "bg" + capitalised(name), () => makeBuilder(fg, name));
    }
    return builder;
}

const style = makeBuilder(undefined, undefined);

function link(action: unknown) {
    let spec: Any;
    if (typeof action === "string") {
        if (action === "") throw new TypeError("link() command must not be empty");
        spec = { send: action };
    } else if (typeof action === "function") {
        spec = { fn: action };
    } else {
        throw new TypeError("link() expects a command string or a click handler function");
    }
    return (strings: TemplateStringsArray, ...values: unknown[]) =>
        buildFragment(strings, values, undefined, undefined, spec);
}

// A bare ANSI name is its bright variant; a role is its place in the role list.
const kNameCodes: Record<string, number> = Object.create(null);
kAnsiNames.forEach((name, index) => (kNameCodes[name] = 0x02000008 + index));
kRoleNames.forEach((name, index) => (kNameCodes[name] = 0x03000000 + index));

function encodeColor(color: Any): number {
    if (color === undefined) return 0;
    if (typeof color === "string") return kNameCodes[color];
    if (typeof color.r === "number") return 0x01000000 + color.r * 0x10000 + color.g * 0x100 + color.b;
    return 0x02000000 + (color.bold ? 8 : 0) + kAnsiNames.indexOf(color.color);
}

// Handlers are listed once each, by identity; a run names its handler by position.
class HandlerList {
    readonly functions: Function[] = [];
    private readonly positions = new Map<Function, number>();
    indexOf(fn: Function): number {
        let index = this.positions.get(fn);
        if (index === undefined) {
            index = this.functions.length;
            this.functions.push(fn);
            this.positions.set(fn, index);
        }
        return index;
    }
}

// The packed records of every styled echo go through this one array: the op call completes
// before any other script runs, so the array is never read after it is reused.
let packScratch = new Uint32Array(512);

function reserveScratch(used: number, more: number): void {
    if (used + more <= packScratch.length) return;
    let size = packScratch.length * 2;
    while (size < used + more) size *= 2;
    const grown = new Uint32Array(size);
    grown.set(packScratch.subarray(0, used));
    packScratch = grown;
}

/// The packed styled echo: one text, a view of the record array, the handler list.
function packStyled(fragment: StyledText): [string, Uint32Array, Function[]] {
    const commands: string[] = [];
    let handlers: HandlerList | undefined;
    let pieces = "";
    let used = 3; // the line count, the command count, the first line's run count
    let lines = 1;
    let lineStart = 2;
    let runsInLine = 0;
    reserveScratch(0, used);
    for (const run of fragment.runs) {
        const fg = encodeColor(run.fg);
        const bg = encodeColor(run.bg);
        let linkCode = 0;
        if (run.link !== undefined) {
            if (run.link.fn !== undefined) {
                handlers ??= new HandlerList();
                linkCode = 0x80000000 + handlers.indexOf(run.link.fn);
            } else {
                linkCode = 0x40000000 + commands.length;
                commands.push(run.link.send);
            }
        }
        const text = run.text;
        if (!text.includes("\n")) {
            reserveScratch(used, 4);
            packScratch[used++] = text.length;
            packScratch[used++] = fg;
            packScratch[used++] = bg;
            packScratch[used++] = linkCode;
            runsInLine++;
            pieces += text;
            continue;
        }
        const parts = text.split("\n");
        for (let p = 0; p < parts.length; p++) {
            if (p > 0) {
                packScratch[lineStart] = runsInLine;
                reserveScratch(used, 1);
                lineStart = used++;
                lines++;
                runsInLine = 0;
            }
            const piece = parts[p];
            if (piece === "") continue;
            reserveScratch(used, 4);
            packScratch[used++] = piece.length;
            packScratch[used++] = fg;
            packScratch[used++] = bg;
            packScratch[used++] = linkCode;
            runsInLine++;
            pieces += piece;
        }
    }
    packScratch[lineStart] = runsInLine;
    packScratch[0] = lines;
    packScratch[1] = commands.length;
    reserveScratch(used, commands.length);
    for (const command of commands) packScratch[used++] = command.length;
    return [commands.join("") + pieces, packScratch.subarray(0, used), handlers?.functions ?? []];
}

/// The run list of a line splice; unset colours take the base (the insert options) when given.
function spliceRuns(fragment: StyledText, baseFg: Any, baseBg: Any): [Any[], Function[]] {
    for (const run of fragment.runs) {
        if (run.text.includes("\n")) {
            throw new TypeError("styled text spliced into a line may not contain a newline");
        }
    }
    const handlers = new HandlerList();
    const wire: Any[] = [];
    for (const run of fragment.runs) {
        if (run.text === "") continue;
        let linkWire: Any = null;
        if (run.link !== undefined) {
            linkWire = run.link.fn !== undefined ? { cb: handlers.indexOf(run.link.fn) } : run.link;
        }
        wire.push({
            text: run.text,
            fg: run.fg ?? baseFg ?? null,
            bg: run.bg ?? baseBg ?? null,
            link: linkWire,
        });
    }
    return [wire, handlers.functions];
}

/// The echo argument forms: a template, a fragment, or any other value as plain text.
function echoWith(args: unknown[], plain: (text: string) => void, styled: (packed: Any[]) => void) {
    const first = args[0];
    if (isTemplate(first)) {
        styled(packStyled(buildFragment(first, args.slice(1), undefined, undefined, undefined)));
    } else if (isStyled(first)) {
        styled(packStyled(first));
    } else {
        plain(String(first));
    }
}

// ---------------------------------------------------------------------------------------------
// Sessions, panes, lines

const kDirections = ["left", "right", "top", "bottom"];

class Pane {
    #session: Any;
    #info: Any;
    constructor(session: Any, info: Any) {
        this.#session = session;
        this.#info = info;
    }
    get name(): string {
        return this.#info.name;
    }
    get kind(): string {
        return this.#info.kind;
    }
    get isMain(): boolean {
        return this.#info.isMain;
    }
    get created(): boolean {
        return this.#info.created;
    }
    // What the widgets surface reads to take a pane handle: it cannot see the private fields.
    get _name(): string {
        return this.#info.name;
    }
    get _sessionId(): number {
        return this.#session;
    }
    echo(...args: unknown[]): void {
        echoWith(
            args,
            (text) => op_tarvex_pane_echo(this.#session, this.#info.name, text),
            ([text, records, handlers]) =>
                op_tarvex_pane_echo_styled(this.#session, this.#info.name, text, records, handlers),
        );
    }
    clear(): void {
        op_tarvex_pane_clear(this.#session, this.#info.name);
    }
    close(): void {
        op_tarvex_pane_close(this.#session, this.#info.name);
    }
    split(direction: unknown, spec: Any): Pane {
        if (typeof direction !== "string" || !kDirections.includes(direction)) {
            throw new TypeError(
                "direction must be one of " + kDirections.map((d) => JSON.stringify(d)).join(" | "),
            );
        }
        if (!isObject(spec) || typeof spec.name !== "string") {
            throw new TypeError(
                "spec must be an object of the form { name, width?, height?, terminal?, titleBar? }",
            );
        }
        const titleBar =
            spec.titleBar === "normal" || spec.titleBar === "always-show" ? spec.titleBar : null;
        const info = op_tarvex_pane_split(this.#session, this.#info.name, direction, {
            name: spec.name,
            width: typeof spec.width === "number" ? spec.width : null,
            height: typeof spec.height === "number" ? spec.height : null,
            terminal: spec.terminal === undefined ? null : Boolean(spec.terminal),
            titleBar,
        });
        return new Pane(this.#session, info);
    }
    toString(): string {
        return `Pane(${this.#info.name})`;
    }
    /// The routing target of a line of the current session: name id (-1 when none) and name.
    static routingTarget(target: unknown): [number, string] {
        if (target instanceof Pane) {
            if (target.#session !== currentSessionId()) {
                throw new TypeError(
                    "a Pane belonging to another session cannot be used to route this session's lines",
                );
            }
            return [target.#info.nameId ?? -1, target.#info.name];
        }
        if (typeof target === "string") return [-1, target];
        throw new TypeError("expected a Pane or a pane name");
    }
}

function paneRegistry(session: Any): Any {
    const resolve = (name: unknown) => op_tarvex_pane_resolve(session, String(name));
    const members: Any = {
        get: (name: unknown) => {
            const info = resolve(name);
            return info == null ? undefined : new Pane(session, info);
        },
        list: () => op_tarvex_pane_list(session).map((info: Any) => new Pane(session, info)),
        exists: (name: unknown) => resolve(name) != null,
    };
    // Own members first, so a pane named like an inherited member (toString) is reachable; a
    // "then" key reads undefined so the registry is never taken for a promise.
    return new Proxy(members, {
        get(target, key) {
            if (typeof key === "symbol" || key === "then") return undefined;
            if (Object.prototype.hasOwnProperty.call(target, key)) return target[key];
            return members.get(key);
        },
    });
}

class Session {
    readonly id: Any;
    constructor(id: Any) {
        this.id = id;
    }
    echo(...args: unknown[]): void {
        echoWith(
            args,
            (text) => op_tarvex_session_echo(this.id, text),
            ([text, records, handlers]) =>
                op_tarvex_session_echo_styled(this.id, text, records, handlers),
        );
    }
    send(line: unknown): void {
        op_tarvex_session_send(this.id, String(line));
    }
    sendRaw(line: unknown): void {
        op_tarvex_session_send_raw(this.id, String(line));
    }
    reload(): void {
        op_tarvex_session_reload(this.id);
    }
    get profile(): Any {
        return op_tarvex_get_session_character(this.id);
    }
    get mainPane(): Pane {
        return new Pane(this.id, {
            name: "main",
            kind: "terminal",
            isMain: true,
            nameId: 0,
            created: false,
        });
    }
    get panes(): Any {
        return paneRegistry(this.id);
    }
    toString(): string {
        return "Session(" + this.id + ")";
    }
}

function currentSession(): Session {
    return new Session(currentSessionId());
}

/// Bytes of a script text in UTF-8: a surrogate pair is one four-byte character.
function utf8Length(text: string): number {
    let bytes = 0;
    for (let i = 0; i < text.length; i++) {
        const unit = text.charCodeAt(i);
        if (unit < 0x80) {
            bytes += 1;
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (unit >= 0xd800 && unit <= 0xdbff) {
            bytes += 4;
            i++;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

function colourOrNull(color: unknown): Any {
    return color ? color : null;
}

/// A line: the one being processed (no number) or an already shown line of the recent buffer.
class Line {
    #number: number | undefined;
    constructor(number?: number) {
        this.#number = number;
    }
    #current(): boolean {
        return this.#number === undefined;
    }
    insert(text: unknown, begin: number, end: number = begin, options: Any = {}): void {
        const opts = isObject(options) ? options : {};
        if (isStyled(text)) {
            const baseFg = opts.fg == null ? undefined : checkColor(opts.fg);
            const baseBg = opts.bg == null ? undefined : checkColor(opts.bg);
            this.#splice(text, begin, end, baseFg, baseBg);
            return;
        }
        const fg = colourOrNull(opts.fg);
        const bg = colourOrNull(opts.bg);
        if (this.#current()) op_tarvex_insert(String(text), begin, end, fg, bg);
        else op_tarvex_line_insert(this.#number, String(text), begin, end, fg, bg);
    }
    replaceAt(text: unknown, begin: number, end: number): void {
        if (isStyled(text)) {
            this.#splice(text, begin, end, undefined, undefined);
            return;
        }
        if (this.#current()) op_tarvex_replace(String(text), begin, end);
        else op_tarvex_line_replace(this.#number, String(text), begin, end);
    }
    highlightAt(begin: number, end: number, options: Any = {}): void {
        const opts = isObject(options) ? options : {};
        const fg = colourOrNull(opts.fg);
        const bg = colourOrNull(opts.bg);
        if (this.#current()) op_tarvex_highlight(begin, end, fg, bg);
        else op_tarvex_line_highlight(this.#number, begin, end, fg, bg);
    }
    removeAt(begin: number, end: number): void {
        if (this.#current()) op_tarvex_remove(begin, end);
        else op_tarvex_line_remove(this.#number, begin, end);
    }
    replace(old: unknown, replacement: unknown): boolean {
        return this.#atText(old, (begin, end) => this.replaceAt(replacement, begin, end));
    }
    highlight(text: unknown, options?: Any): boolean {
        return this.#atText(text, (begin, end) => this.highlightAt(begin, end, options));
    }
    remove(text: unknown): boolean {
        return this.#atText(text, (begin, end) => this.removeAt(begin, end));
    }
    gag(): void {
        if (this.#current()) op_tarvex_gag();
    }
    redirect(target: unknown): void {
        if (!this.#current()) return;
        const [nameId, name] = Pane.routingTarget(target);
        op_tarvex_redirect(nameId, name);
    }
    copy(target: unknown): void {
        if (!this.#current()) return;
        const [nameId, name] = Pane.routingTarget(target);
        op_tarvex_copy(nameId, name);
    }
    get text(): string {
        const text = this.#current()
            ? op_tarvex_get_current_line()
            : op_tarvex_buffer_get_text(this.#number);
        return text ?? "";
    }
    get styles(): Any {
        if (this.#current()) return op_tarvex_get_current_line_styles();
        return op_tarvex_buffer_get_styles(this.#number) ?? undefined;
    }
    get number(): number {
        return this.#current() ? op_tarvex_get_current_line_number() : (this.#number as number);
    }
    #splice(text: StyledText, begin: number, end: number, baseFg: Any, baseBg: Any): void {
        const [runs, handlers] = spliceRuns(text, baseFg, baseBg);
        if (this.#current()) op_tarvex_splice(runs, begin, end, handlers);
        else op_tarvex_line_splice(this.#number, runs, begin, end, handlers);
    }
    // Finds the first occurrence of `needle` and hands its byte range on.
    #atText(needle: unknown, act: (begin: number, end: number) => void): boolean {
        const wanted = String(needle);
        const text = this.text;
        const at = text.indexOf(wanted);
        if (at < 0) return false;
        const begin = utf8Length(text.slice(0, at));
        act(begin, begin + utf8Length(wanted));
        return true;
    }
}

// ---------------------------------------------------------------------------------------------
// Persistent variables

const kVarsPrefix = "tarvex.vars/";

function storage(): Any {
    return (globalThis as Any).localStorage;
}

function storedValue(key: string): Any {
    const text = storage().getItem(kVarsPrefix + key);
    if (text === null) return undefined;
    try {
        return JSON.parse(text);
    } catch {
        return undefined;
    }
}

// An object read from `vars` writes its whole value back under its key whenever anything at
// any depth of it is assigned or deleted.
function writingBack(value: Any, writeBack: () => void): Any {
    if (!isObject(value)) return value;
    return new Proxy(value, {
        get(target, key, receiver) {
            const member = Reflect.get(target, key, receiver);
            return typeof key === "symbol" ? member : writingBack(member, writeBack);
        },
        set(target, key, member) {
            const done = Reflect.set(target, key, member);
            writeBack();
            return done;
        },
        deleteProperty(target, key) {
            const done = Reflect.deleteProperty(target, key);
            writeBack();
            return done;
        },
    });
}

const vars = new Proxy(Object.create(null), {
    get(_target, key) {
        if (typeof key === "symbol") return undefined;
        const root = storedValue(key);
        return writingBack(root, () => storage().setItem(kVarsPrefix + key, JSON.stringify(root)));
    },
    set(_target, key, value) {
        if (typeof key === "symbol") return false;
        if (value === undefined) storage().removeItem(kVarsPrefix + key);
        else storage().setItem(kVarsPrefix + key, JSON.stringify(value));
        return true;
    },
    has(_target, key) {
        return typeof key !== "symbol" && storage().getItem(kVarsPrefix + key) !== null;
    },
    deleteProperty(_target, key) {
        if (typeof key !== "symbol") storage().removeItem(kVarsPrefix + key);
        return true;
    },
    ownKeys() {
        const keys: string[] = [];
        const store = storage();
        for (let i = 0; i < store.length; i++) {
            const key = store.key(i);
            if (key !== null && key.startsWith(kVarsPrefix)) keys.push(key.slice(kVarsPrefix.length));
        }
        return keys;
    },
    getOwnPropertyDescriptor(_target, key) {
        if (typeof key === "symbol") return undefined;
        if (storage().getItem(kVarsPrefix + key) === null) return undefined;
        return { value: storedValue(key), enumerable: true, configurable: true, writable: true };
    },
});

// ---------------------------------------------------------------------------------------------
// Interop: store paths, ids, live views

const kPlatformProducers = ["sys", "map", "gmcp", "msdp"];
const kConsumerRefusal =
    "tarvex: this state view is read-only -- publishing is the producer's seat (consumers read, watch, and bind)";
const kPreviousRefusal =
    "tarvex: previousValue is read-only -- it is the snapshot base from before your newest writes; publish through .value or set()";
const kRedefineRefusal =
    "tarvex: a live state view cannot be redefined or frozen -- write with assignment or set(), and copy the data (spread or JSON) when you need a value of your own";

/// ASCII letters folded to lower case; every other character, and the length, unchanged.
function fold(text: string): string {
    return text.replace(/[A-Z]/g, (letter) => letter.toLowerCase());
}

/// One store-path segment: a bare identifier, else the key as a JSON string in brackets.
function segment(key: string): string {
    return /^[A-Za-z_$][A-Za-z0-9_$]*$/.test(key) ? key : "[" + JSON.stringify(key) + "]";
}

function joinPath(base: string, sub: string): string {
    if (sub === "") return base;
    if (base === "") return sub;
    return sub.startsWith("[") ? base + sub : base + "." + sub;
}

function rootPathOf(name: string): string {
    return name === "" ? "" : segment(name);
}

// What each platform producer emits; the lookup of any other of their events is refused, since
// nothing would ever deliver it.
const kPlatformEvents: Record<string, string[]> = {
    sys: ["connect", "disconnect", "send", "receive"],
    map: ["room"],
    gmcp: ["ready", "closed"],
    msdp: ["ready", "closed"],
};

function platformEventRefusal(producer: string, name: string, written: string): string | undefined {
    const known = kPlatformEvents[producer];
    if (known === undefined || known.includes(name)) return undefined;
    const list = known.length === 1 ? known[0] : known.slice(0, -1).join(", ") + " and " + known[known.length - 1];
    const data =
        producer === "gmcp" || producer === "msdp"
            ? ` -- ${producer.toUpperCase()} messages are state: import ${producer} from "tarvex:state/${producer}" and read ${producer}.value or ${producer}.watch(...)`
            : "";
    return `tarvex: ${producer} has no event ${JSON.stringify(written)} (its events: ${list})${data}`;
}

function canonicalEventName(producer: string, name: string): string {
    return producer + (kPlatformProducers.includes(producer) ? ":" : "#") + name;
}

function producerOf(creator: Any): string {
    if (isObject(creator) && creator.kind === "package") {
        return `tarvex://${creator.owner}/${creator.name}`;
    }
    return "user";
}

// Ids live and die with the isolate, so they are memoised for its whole life.
const creatorIds = new Map<string, number>();
const consumerRootIds = new Map<string, number>();
const previousRootIds = new Map<number, number>();
const declaredHandles = new Set<string>();

function creatorIdOf(creatorJson: string): number {
    let id = creatorIds.get(creatorJson);
    if (id === undefined) {
        id = op_tarvex_interop_resolve_creator(creatorJson) as number;
        creatorIds.set(creatorJson, id);
    }
    return id;
}

function consumerRootId(producer: string, path: string): number {
    const key = producer + "\u001f" + path;
    let id = consumerRootIds.get(key);
    if (id === undefined) {
        id = op_tarvex_interop_resolve_consumer_root(producer, path) as number;
        consumerRootIds.set(key, id);
    }
    return id;
}

function previousRootId(rootId: number): number {
    let id = previousRootIds.get(rootId);
    if (id === undefined) {
        id = op_tarvex_interop_resolve_previous_root(rootId) as number;
        previousRootIds.set(rootId, id);
    }
    return id;
}

interface RootRef {
    tagged(path: string): string | null | undefined;
    keys(path: string): string[] | undefined;
    snapshot(path: string): Any;
    write?: (path: string, value: unknown) => void;
    refusal: string;
}

function headRoot(id: () => number, writable: boolean, refusal = kConsumerRefusal): RootRef {
    const root: RootRef = {
        tagged: (path) => op_tarvex_store_get_tagged(id(), path),
        keys: (path) => parseJson(op_tarvex_store_keys(id(), path)) ?? undefined,
        snapshot: (path) => parseJson(op_tarvex_store_get(id(), path)),
        refusal,
    };
    if (writable) root.write = (path, value) => op_tarvex_store_set(id(), path, jsonText(value));
    return root;
}

function previousRoot(baseId: () => number, refusal: string): RootRef {
    const id = () => previousRootId(baseId());
    return {
        tagged: (path) => op_tarvex_store_previous_get_tagged(id(), path),
        keys: (path) => parseJson(op_tarvex_store_previous_keys(id(), path)) ?? undefined,
        snapshot: (path) => parseJson(op_tarvex_store_previous_get(id(), path)),
        refusal,
    };
}

/// One read at `path`: undefined when absent, a view one level down for an object, the frozen
/// value of an array or scalar.
function hop(root: RootRef, path: string): Any {
    const tagged = root.tagged(path);
    if (tagged == null) return undefined;
    if (tagged === "o") return liveView(root, path);
    return deepFreeze(parseJson(tagged.slice(1)));
}

function liveView(root: RootRef, path: string): Any {
    const refuseWrites = () => {
        if (root.write === undefined) throw new TypeError(root.refusal);
    };
    return new Proxy(
        {},
        {
            get(_target, key) {
                if (typeof key === "symbol" || key === "then") return undefined;
                return hop(root, joinPath(path, segment(key)));
            },
            set(_target, key, value) {
                refuseWrites();
                if (typeof key !== "symbol") root.write!(joinPath(path, segment(key)), value);
                return true;
            },
            deleteProperty(_target, key) {
                refuseWrites();
                if (typeof key === "symbol") return true;
                const snapshot = root.snapshot(path);
                if (!isObject(snapshot) || Array.isArray(snapshot)) return true;
                const folded = fold(key);
                const rebuilt: Any = {};
                let removed = false;
                for (const [name, value] of Object.entries(snapshot)) {
                    if (fold(name) === folded) removed = true;
                    else rebuilt[name] = value;
                }
                if (removed) root.write!(path, rebuilt);
                return true;
            },
            has(_target, key) {
                if (typeof key === "symbol") return false;
                return root.tagged(joinPath(path, segment(key))) != null;
            },
            ownKeys() {
                return root.keys(path) ?? [];
            },
            getOwnPropertyDescriptor(_target, key) {
                if (typeof key === "symbol") return undefined;
                const at = joinPath(path, segment(key));
                if (root.tagged(at) == null) return undefined;
                return { get: () => hop(root, at), enumerable: true, configurable: true };
            },
            defineProperty() {
                refuseWrites();
                throw new TypeError(kRedefineRefusal);
            },
            preventExtensions() {
                refuseWrites();
                throw new TypeError(kRedefineRefusal);
            },
        },
    );
}

function callbackMessage(verb: string, got: unknown, handle: string, kind: string): string {
    return (
        `${verb}() expects a callback function (got ${typeName(got)}); this is already the ` +
        `${JSON.stringify(handle)} ${kind}, so pass only the callback`
    );
}

function bindingToken(producer: string, target: string, options: Any): Any {
    const token: Any = { __tarvexStoreBinding: op_tarvex_store_bind(producer, target) };
    if (isObject(options)) {
        if (options.fallback !== undefined) token.fallback = JSON.stringify(options.fallback);
        if (typeof options.format === "string") token.format = options.format;
    }
    return Object.freeze(token);
}

function bindAt(producer: string, rootPath: string, path: unknown, options: unknown): Any {
    if (isObject(path) && options === undefined) return bindingToken(producer, rootPath, path);
    const sub = typeof path === "string" ? path : "";
    return bindingToken(producer, joinPath(rootPath, sub), options);
}

/// The written path as the watcher of `root` sees it: relative to the root, fold-aware.
function relativeToRoot(written: string, root: string): string {
    if (root === "") return written;
    const foldedWritten = fold(written);
    const foldedRoot = fold(root);
    if (foldedWritten === foldedRoot) return "";
    if (foldedWritten.startsWith(foldedRoot + ".")) return written.slice(root.length + 1);
    if (foldedWritten.startsWith(foldedRoot + "[")) return written.slice(root.length);
    return written;
}

function watchStore(producer: string, path: string, handler: (snapshot: Any) => void): Any {
    const token = op_tarvex_store_watch(
        producer,
        path,
        (delivery: Any) => handler(parseJson(delivery.snapshot)),
        false,
    );
    return { unwatch: () => op_tarvex_store_unwatch(token) };
}

function watchWrites(producer: string, path: string, handler: (path: string, snapshot: Any) => void) {
    const token = op_tarvex_store_watch(
        producer,
        path,
        (delivery: Any) => handler(delivery.path, parseJson(delivery.snapshot)),
        true,
    );
    return { unwatch: () => op_tarvex_store_unwatch(token) };
}

function stateConsumer(producer: string, name: string): Any {
    const rootPath = rootPathOf(name);
    // Resolved at the first read, so a producer that cannot be addressed fails there.
    const id = () => consumerRootId(producer, rootPath);
    const head = headRoot(id, false);
    const previous = previousRoot(id, kConsumerRefusal);
    const target = (args: unknown[], verb: string): [string, Function] => {
        const [first, second] = args;
        const handler = args.length >= 2 ? second : first;
        if (typeof handler !== "function") {
            throw new TypeError(callbackMessage(verb, handler, name, "state"));
        }
        const path = args.length >= 2 && typeof first === "string" ? first : "";
        return [joinPath(rootPath, path), handler];
    };
    return Object.freeze({
        get value() {
            return hop(head, "");
        },
        get previousValue() {
            return hop(previous, "");
        },
        watch(...args: unknown[]) {
            const [path, handler] = target(args, "watch");
            const watch = watchStore(producer, path, (snapshot) => handler(deepFreeze(snapshot)));
            return { off: watch.unwatch };
        },
        onWrite(...args: unknown[]) {
            const [path, handler] = target(args, "onWrite");
            const watch = watchWrites(producer, path, (written, snapshot) =>
                handler(relativeToRoot(written, rootPath), deepFreeze(snapshot)),
            );
            return { off: watch.unwatch };
        },
        bind(path?: unknown, options?: unknown) {
            return bindAt(producer, rootPath, path, options);
        },
    });
}

function eventConsumer(producer: string, name: string): Any {
    const canonical = canonicalEventName(producer, name);
    const subscribe = (handler: (payload: Any) => void) => {
        const id = op_tarvex_on(canonical, (delivery: Any) =>
            handler(deepFreeze(parseJson(delivery.payload))),
        );
        let subscribed = true;
        // Once off, the id may come to name another subscription.
        const off = () => {
            if (!subscribed) return;
            subscribed = false;
            op_tarvex_off(canonical, id);
        };
        return { off };
    };
    return Object.freeze({
        on(handler: unknown) {
            if (typeof handler !== "function") {
                throw new TypeError(callbackMessage("on", handler, name, "event"));
            }
            return subscribe(handler as Any);
        },
        once(...args: unknown[]) {
            if (args.length === 0) {
                return new Promise((resolve) => {
                    let done = false;
                    const subscription = subscribe((payload) => {
                        if (done) return;
                        done = true;
                        subscription.off();
                        resolve(payload);
                    });
                });
            }
            const handler = args[0];
            if (typeof handler !== "function") {
                throw new TypeError(callbackMessage("once", handler, name, "event"));
            }
            let done = false;
            const subscription = subscribe((payload) => {
                if (done) return;
                done = true;
                subscription.off();
                handler(payload);
            });
            return subscription;
        },
    });
}

function procedureConsumer(producer: string, name: string): Any {
    let rootId: number | undefined;
    return Object.freeze({
        post(args?: unknown) {
            rootId ??= op_tarvex_interop_resolve_procedure_root(producer, name) as number;
            op_tarvex_procedure_post(rootId, name, jsonText(args));
        },
    });
}

function interopConsumer(producer: unknown): Any {
    const folded = fold(String(producer));
    return Object.freeze({
        state: (name: unknown) => stateConsumer(folded, String(name)),
        event: (name: unknown) => eventConsumer(folded, String(name)),
        procedure: (name: unknown) => procedureConsumer(folded, String(name)),
    });
}

const store = Object.freeze({
    set(creator: unknown, path: unknown, value: unknown) {
        const creatorJson =
            typeof creator === "string" ? creator : JSON.stringify(creator ?? { kind: "user" });
        op_tarvex_store_set(creatorIdOf(creatorJson), String(path), jsonText(value));
    },
    setAt(rootId: number, path: unknown, value: unknown) {
        op_tarvex_store_set(rootId, String(path), jsonText(value));
    },
    get: (producer: unknown, path: unknown) =>
        parseJson(op_tarvex_store_get(consumerRootId(String(producer), ""), String(path))) ??
        undefined,
    getAt: (rootId: number, path: unknown) =>
        parseJson(op_tarvex_store_get(rootId, String(path))) ?? undefined,
    getTagged: (producer: unknown, path: unknown) =>
        op_tarvex_store_get_tagged(consumerRootId(String(producer), ""), String(path)) ??
        undefined,
    getTaggedAt: (rootId: number, path: unknown) =>
        op_tarvex_store_get_tagged(rootId, String(path)) ?? undefined,
    keys: (producer: unknown, path: unknown) =>
        parseJson(op_tarvex_store_keys(consumerRootId(String(producer), ""), String(path))) ??
        undefined,
    keysAt: (rootId: number, path: unknown) =>
        parseJson(op_tarvex_store_keys(rootId, String(path))) ?? undefined,
    previousGetAt: (previousId: number, path: unknown) =>
        parseJson(op_tarvex_store_previous_get(previousId, String(path))) ?? undefined,
    previousGetTaggedAt: (previousId: number, path: unknown) =>
        op_tarvex_store_previous_get_tagged(previousId, String(path)) ?? undefined,
    previousKeysAt: (previousId: number, path: unknown) =>
        parseJson(op_tarvex_store_previous_keys(previousId, String(path))) ?? undefined,
    watch: (producer: unknown, path: unknown, handler: (snapshot: Any) => void) =>
        watchStore(String(producer), String(path), handler),
    onWrite: (producer: unknown, path: unknown, handler: (path: string, snapshot: Any) => void) =>
        watchWrites(String(producer), String(path), handler),
    bind: (producer: unknown, path: unknown) => op_tarvex_store_bind(String(producer), String(path)),
});

// ---------------------------------------------------------------------------------------------
// Automations

function patternText(pattern: unknown): string {
    return pattern instanceof RegExp ? pattern.source : String(pattern);
}

function patternList(patterns: unknown): string[] {
    if (patterns === undefined || patterns === null) return [];
    return (Array.isArray(patterns) ? patterns : [patterns]).map(patternText);
}

function checkOptions(options: unknown): Any {
    if (options === undefined) return {};
    if (!isObject(options)) throw new TypeError("Options must be an object");
    return options;
}

function checkBoolean(options: Any, key: string): void {
    if (options[key] !== undefined && typeof options[key] !== "boolean") {
        throw new TypeError(`Option ${JSON.stringify(key)} must be a boolean`);
    }
}

function checkAllowed(options: Any, allowed: string[]): void {
    const unexpected = Object.keys(options).filter((key) => !allowed.includes(key));
    if (unexpected.length > 0) throw new TypeError("Unexpected option(s): " + unexpected.join(", "));
}

function selfLimit(options: Any, key: string): number {
    const value = options[key];
    if (value === undefined) return 0;
    if (!Number.isInteger(value) || value < 1) {
        throw new TypeError(`Option ${JSON.stringify(key)} must be a positive integer`);
    }
    return value;
}

function checkScript(script: unknown): void {
    if (typeof script !== "string" && typeof script !== "function") {
        throw new TypeError("Script must be a string or function");
    }
}

/// An explicit name passes the host's name rule; a derived one is the automation's identity.
function automationName(options: Any, derive: () => string): string {
    if (options.name === undefined) return derive();
    if (typeof options.name !== "string") {
        throw new TypeError("Name must be a string. You provided: " + typeName(options.name));
    }
    const fault = op_tarvex_validate_name(options.name);
    if (fault != null) throw new TypeError(fault);
    return options.name;
}

function sourceText(fn: Function): string {
    return Function.prototype.toString.call(fn);
}

interface AutomationOps {
    get: (creator: number, name: string) => Any;
    setEnabled: (creator: number, name: string, enabled: boolean) => void;
    remove: (creator: number, name: string) => void;
    exists: (creator: number, name: string) => boolean;
    list: (creator: number) => string[];
}

const kAliasOps: AutomationOps = {
    get: op_tarvex_get_alias,
    setEnabled: op_tarvex_set_alias_enabled,
    remove: op_tarvex_remove_alias,
    exists: op_tarvex_alias_exists,
    list: op_tarvex_list_aliases,
};
const kTriggerOps: AutomationOps = {
    get: op_tarvex_get_trigger,
    setEnabled: op_tarvex_set_trigger_enabled,
    remove: op_tarvex_remove_trigger,
    exists: op_tarvex_trigger_exists,
    list: op_tarvex_list_triggers,
};

/// An alias or trigger of one creator, by name; it outlives its automation harmlessly.
class AutomationHandle {
    readonly name: string;
    readonly created: boolean;
    #ops: AutomationOps;
    #creator: () => number;
    constructor(ops: AutomationOps, creator: () => number, name: string, created: boolean) {
        this.#ops = ops;
        this.#creator = creator;
        this.name = name;
        this.created = created;
    }
    get enabled(): boolean {
        return this.#ops.get(this.#creator(), this.name)?.enabled ?? false;
    }
    set enabled(enabled: boolean) {
        this.#ops.setEnabled(this.#creator(), this.name, Boolean(enabled));
    }
    get pattern(): string {
        return this.#ops.get(this.#creator(), this.name)?.pattern ?? "";
    }
    delete(): void {
        this.#ops.remove(this.#creator(), this.name);
    }
}
class Alias extends AutomationHandle {}
class Trigger extends AutomationHandle {}

function automationRegistry(ops: AutomationOps, creator: () => number, make: Any): Any {
    return Object.freeze({
        get: (name: unknown) =>
            ops.exists(creator(), String(name)) ? new make(ops, creator, String(name), false) : undefined,
        list: () => ops.list(creator()),
        exists: (name: unknown) => ops.exists(creator(), String(name)),
    });
}

function localRegistry(map: Map<string, Any>): Any {
    return Object.freeze({
        get: (name: unknown) => map.get(String(name)),
        list: () => [...map.keys()],
        exists: (name: unknown) => map.has(String(name)),
    });
}

class Timer {
    readonly name: string;
    readonly intervalMs: number;
    readonly repeat: boolean;
    readonly fireLimit: number;
    fires = 0;
    #handler: Function;
    #registry: Map<string, Timer>;
    #handle: Any = undefined;
    constructor(registry: Map<string, Timer>, name: string, options: Any, handler: Function) {
        this.#registry = registry;
        this.name = name;
        this.intervalMs = options.intervalMs;
        this.repeat = options.repeat === true;
        this.fireLimit = Number(options.fireLimit ?? 0) || 0;
        this.#handler = handler;
    }
    start(): void {
        const tick = () => this.#tick();
        this.#handle = this.repeat
            ? setInterval(tick, this.intervalMs)
            : setTimeout(tick, this.intervalMs);
    }
    #stop(): void {
        if (this.#handle === undefined) return;
        if (this.repeat) clearInterval(this.#handle);
        else clearTimeout(this.#handle);
        this.#handle = undefined;
    }
    #tick(): void {
        this.fires++;
        if (!this.repeat) this.#handle = undefined;
        try {
            this.#handler(this);
        } finally {
            if (!this.repeat || (this.fireLimit > 0 && this.fires >= this.fireLimit)) this.delete();
        }
    }
    get enabled(): boolean {
        return this.#handle !== undefined;
    }
    set enabled(enabled: boolean) {
        if (enabled && this.#handle === undefined) this.start();
        if (!enabled) this.#stop();
    }
    delete(): void {
        this.#stop();
        if (this.#registry.get(this.name) === this) this.#registry.delete(this.name);
    }
}

class Hotkey {
    readonly name: string;
    readonly key: string;
    readonly modifiers: string[];
    #handler: Function;
    #creator: () => number;
    #registry: Map<string, Hotkey>;
    #bound = false;
    constructor(registry: Map<string, Hotkey>, creator: () => number, name: string, spec: Any, handler: Function) {
        this.#registry = registry;
        this.#creator = creator;
        this.name = name;
        this.key = spec.key;
        this.modifiers = Array.isArray(spec.modifiers) ? spec.modifiers.map(String) : [];
        this.#handler = handler;
    }
    bind(): void {
        op_tarvex_create_hotkey(this.#creator(), this.name, this.key, this.modifiers, this.#handler);
        this.#bound = true;
    }
    #unbind(): void {
        op_tarvex_remove_hotkey(this.#creator(), this.name);
        this.#bound = false;
    }
    get enabled(): boolean {
        return this.#bound;
    }
    set enabled(enabled: boolean) {
        if (Boolean(enabled) === this.#bound) return;
        if (enabled) this.bind();
        else this.#unbind();
    }
    delete(): void {
        if (this.#bound) this.#unbind();
        if (this.#registry.get(this.name) === this) this.#registry.delete(this.name);
    }
}

const kNewForms: Record<string, string> = {
    createAlias: 'createAlias(patterns, script, { name: "..." })',
    createTrigger: 'createTrigger(patterns, script, { name: "..." })',
    createTimer: 'createTimer({ ...options, name: "..." }, handler)',
    createHotkey: 'createHotkey(keySpec, handler, { name: "..." })',
};

/// Moves a positional name into the options of an old name-first call.
function withPositionalName(member: string, name: unknown, options: unknown): Any {
    const checked = checkOptions(options);
    if (checked.name !== undefined) {
        throw new TypeError(`${member}: a positional name and options.name cannot both be given`);
    }
    return { ...checked, name };
}

// Persisted automations: the author's record shapes and the saved ones.
const kLanguages: Record<string, string> = { plaintext: "Plaintext", js: "JS", ts: "TS" };

function languageToSaved(tag: unknown): string {
    return kLanguages[String(tag)] ?? "Plaintext";
}

function languageFromSaved(language: unknown): string {
    for (const [tag, saved] of Object.entries(kLanguages)) if (saved === language) return tag;
    return "plaintext";
}

type SavedKind = "alias" | "trigger" | "hotkey";

function toSaved(kind: SavedKind, def: Any): Any {
    const out: Any = {};
    const text = (value: unknown) => (value === undefined ? undefined : String(value));
    const list = (value: unknown) =>
        value === undefined ? undefined : (Array.isArray(value) ? value : [value]).map(String);
    if (kind === "alias") out.pattern = text(def.pattern);
    if (kind === "trigger") {
        out.patterns = list(def.patterns);
        out.raw_patterns = list(def.rawPatterns);
        out.anti_patterns = list(def.antiPatterns);
    }
    if (kind === "hotkey") {
        out.key = text(def.key);
        out.modifiers = list(def.modifiers) ?? [];
    }
    out.script = text(def.script);
    out.enabled = def.enabled === undefined ? true : Boolean(def.enabled);
    if (kind === "trigger") out.prompt = def.prompt === undefined ? false : Boolean(def.prompt);
    out.language = languageToSaved(def.language);
    out.package = text(def.package);
    for (const key of Object.keys(out)) if (out[key] === undefined) delete out[key];
    return out;
}

function fromSaved(kind: SavedKind, saved: Any): Any {
    const def: Any = {};
    const orUndefined = (value: unknown) => (value === null ? undefined : value);
    const listOf = (many: unknown, one: unknown) =>
        many !== undefined && many !== null ? many : one !== undefined && one !== null ? [one] : undefined;
    if (kind === "alias") def.pattern = saved.pattern;
    if (kind === "trigger") {
        def.patterns = listOf(saved.patterns, saved.pattern);
        def.rawPatterns = listOf(saved.raw_patterns, saved.raw_pattern);
        def.antiPatterns = listOf(saved.anti_patterns, saved.anti_pattern);
    }
    if (kind === "hotkey") {
        def.key = saved.key;
        def.modifiers = saved.modifiers;
    }
    def.script = orUndefined(saved.script);
    def.enabled = saved.enabled;
    if (kind === "trigger") def.prompt = saved.prompt;
    def.language = languageFromSaved(saved.language);
    def.package = orUndefined(saved.package);
    for (const key of Object.keys(def)) if (def[key] === undefined) delete def[key];
    return def;
}

interface SavedOps {
    save: (name: string, record: Any) => boolean;
    remove: (name: string) => boolean;
    get: (name: string) => Any;
    list: () => string[];
}

function savedRegistry(kind: SavedKind, ops: SavedOps): Any {
    const read = (name: string) => {
        const saved = ops.get(name);
        return saved == null ? undefined : fromSaved(kind, saved);
    };
    const handle = (name: string, first: Any): Any => {
        let snapshot = first;
        return Object.freeze({
            name,
            def: () => ({ ...snapshot }),
            refresh: () => {
                const current = read(name);
                if (current === undefined) return false;
                snapshot = current;
                return true;
            },
            update: (patch: Any) => {
                const merged = { ...(read(name) ?? snapshot), ...(isObject(patch) ? patch : {}) };
                const changed = ops.save(name, toSaved(kind, merged));
                snapshot = read(name) ?? merged;
                return changed;
            },
            delete: () => ops.remove(name),
        });
    };
    return Object.freeze({
        save: (name: unknown, def: Any) => {
            const key = String(name);
            ops.save(key, toSaved(kind, isObject(def) ? def : {}));
            return handle(key, read(key) ?? def);
        },
        get: (name: unknown) => {
            const key = String(name);
            const current = read(key);
            return current === undefined ? undefined : handle(key, current);
        },
        list: () => ops.list(),
        exists: (name: unknown) => ops.get(String(name)) != null,
        delete: (name: unknown) => ops.remove(String(name)),
    });
}

const userAutomations = Object.freeze({
    aliases: savedRegistry("alias", {
        save: op_tarvex_save_user_alias,
        remove: op_tarvex_delete_user_alias,
        get: op_tarvex_get_user_alias,
        list: op_tarvex_list_user_aliases,
    }),
    triggers: savedRegistry("trigger", {
        save: op_tarvex_save_user_trigger,
        remove: op_tarvex_delete_user_trigger,
        get: op_tarvex_get_user_trigger,
        list: op_tarvex_list_user_triggers,
    }),
    hotkeys: savedRegistry("hotkey", {
        save: op_tarvex_save_user_hotkey,
        remove: op_tarvex_delete_user_hotkey,
        get: op_tarvex_get_user_hotkey,
        list: op_tarvex_list_user_hotkeys,
    }),
});

/// The members bound to one creator: automations and interop producers.
function creatorMembers(creator: Any, creatorId: () => number): Any {
    const producer = producerOf(creator);
    const timers = new Map<string, Timer>();
    const hotkeys = new Map<string, Hotkey>();
    const warned = new Set<string>();

    const deprecated = (member: string) => {
        if (warned.has(member)) return;
        warned.add(member);
        echoNotice(
            `[deprecated] ${member} was called name-first (from ${producer}): the name argument ` +
                `moved into options -- ${kNewForms[member]}. The old form will be removed in a ` +
                "future release.",
        );
    };

    function createAlias(this: unknown, ...args: Any[]): Alias {
        if (args.length >= 4 || typeof args[2] === "string" || typeof args[2] === "function") {
            deprecated("createAlias");
            const [name, patterns, script, options] = args;
            return newAlias(patterns, script, withPositionalName("createAlias", name, options));
        }
        return newAlias(args[0], args[1], args[2]);
    }

    function newAlias(patterns: unknown, script: unknown, rawOptions: unknown): Alias {
        const options = checkOptions(rawOptions);
        checkBoolean(options, "singleton");
        checkScript(script);
        checkAllowed(options, ["name", "singleton", "fireLimit"]);
        const fireLimit = selfLimit(options, "fireLimit");
        const list = patternList(patterns);
        const name = automationName(options, () => list.join(" | "));
        const singleton = options.singleton ?? false;
        const created =
            typeof script === "function"
                ? op_tarvex_create_javascript_function_alias(
                      creatorId(),
                      name,
                      list,
                      script,
                      singleton,
                      fireLimit,
                      sourceText(script),
                  )
                : op_tarvex_create_simple_alias(creatorId(), name, list, script, singleton, fireLimit);
        return new Alias(kAliasOps, creatorId, name, Boolean(created));
    }

    function createTrigger(...args: Any[]): Trigger {
        if (args.length >= 4 || typeof args[2] === "string" || typeof args[2] === "function") {
            deprecated("createTrigger");
            const [name, patterns, script, options] = args;
            return newTrigger(patterns, script, withPositionalName("createTrigger", name, options));
        }
        return newTrigger(args[0], args[1], args[2]);
    }

    function newTrigger(patterns: unknown, script: unknown, rawOptions: unknown): Trigger {
        const options = checkOptions(rawOptions);
        for (const key of ["prompt", "enabled", "singleton"]) checkBoolean(options, key);
        checkAllowed(options, ["name", "prompt", "enabled", "singleton", "fireLimit", "lineLimit"]);
        let lists: [string[], string[], string[]];
        if (typeof patterns === "string" || patterns instanceof RegExp) {
            lists = [[patternText(patterns)], [], []];
        } else if (isObject(patterns)) {
            lists = [
                patternList(patterns.patterns),
                patternList(patterns.rawPatterns),
                patternList(patterns.antiPatterns),
            ];
        } else {
            throw new TypeError(
                "Patterns must be a string, RegExp, or an object with pattern properties",
            );
        }
        checkScript(script);
        const [plain, raw, anti] = lists;
        if (plain.length === 0 && raw.length === 0) {
            throw new TypeError("At least one pattern or raw pattern must be provided");
        }
        const name = automationName(options, () => [...plain, ...raw].join(" | "));
        const fireLimit = selfLimit(options, "fireLimit");
        const lineLimit = selfLimit(options, "lineLimit");
        const prompt = options.prompt ?? false;
        const enabled = options.enabled ?? true;
        const singleton = options.singleton ?? false;
        const created =
            typeof script === "function"
                ? op_tarvex_create_javascript_function_trigger(
                      creatorId(),
                      name,
                      plain,
                      raw,
                      anti,
                      script,
                      prompt,
                      enabled,
                      singleton,
                      fireLimit,
                      lineLimit,
                      sourceText(script),
                  )
                : op_tarvex_create_simple_trigger(
                      creatorId(),
                      name,
                      plain,
                      raw,
                      anti,
                      script,
                      prompt,
                      enabled,
                      singleton,
                      fireLimit,
                      lineLimit,
                  );
        return new Trigger(kTriggerOps, creatorId, name, Boolean(created));
    }

    function createTriggers(definitions: Any): Any {
        const handles: Any = {};
        for (const [key, def] of Object.entries(isObject(definitions) ? definitions : {})) {
            const d: Any = isObject(def) ? def : {};
            const patterns: Any = {};
            if (d.patterns) patterns.patterns = d.patterns;
            if (d.rawPatterns) patterns.rawPatterns = d.rawPatterns;
            if (d.antiPatterns) patterns.antiPatterns = d.antiPatterns;
            const options: Any = { name: key };
            for (const option of ["prompt", "enabled", "singleton", "fireLimit", "lineLimit"]) {
                if (d[option] !== undefined) options[option] = d[option];
            }
            handles[key] = newTrigger(patterns, d.script, options);
        }
        return handles;
    }

    function createTimer(...args: Any[]): Timer {
        if (typeof args[0] === "string") {
            deprecated("createTimer");
            const [name, options, handler] = args;
            return newTimer(withPositionalName("createTimer", name, options), handler);
        }
        return newTimer(args[0], args[1]);
    }

    function newTimer(rawOptions: unknown, handler: unknown): Timer {
        const options = checkOptions(rawOptions);
        if (typeof options.intervalMs !== "number" || !(options.intervalMs >= 0)) {
            throw new TypeError('Option "intervalMs" must be a non-negative number');
        }
        if (typeof handler !== "function") throw new TypeError("Handler must be a function");
        const name = automationName(
            options,
            () => `${options.intervalMs}ms: ${sourceText(handler).replace(/\s+/g, " ")}`,
        );
        timers.get(name)?.delete();
        const timer = new Timer(timers, name, options, handler);
        timers.set(name, timer);
        timer.start();
        return timer;
    }

    function createHotkey(...args: Any[]): Hotkey {
        if (typeof args[0] === "string") {
            deprecated("createHotkey");
            const [name, keySpec, handler] = args;
            return newHotkey(keySpec, handler, { name });
        }
        return newHotkey(args[0], args[1], args[2]);
    }

    function newHotkey(spec: Any, handler: unknown, rawOptions: unknown): Hotkey {
        if (!isObject(spec) || typeof spec.key !== "string") {
            throw new TypeError("keySpec must be an object of the form { key, modifiers? }");
        }
        if (typeof handler !== "function") throw new TypeError("Handler must be a function");
        const options = checkOptions(rawOptions);
        checkAllowed(options, ["name"]);
        const name = automationName(options, () => {
            const modifiers = (Array.isArray(spec.modifiers) ? spec.modifiers : [])
                .map((m: unknown) => String(m).toLowerCase())
                .sort();
            return [...modifiers, spec.key].join("+");
        });
        hotkeys.get(name)?.delete();
        const hotkey = new Hotkey(hotkeys, creatorId, name, spec, handler);
        hotkeys.set(name, hotkey);
        hotkey.bind();
        return hotkey;
    }

    function declare(kind: string, name: unknown, constructorName: string): string {
        if (typeof name !== "string" || name === "") {
            throw new TypeError(
                `${constructorName}() could not infer a handle name here -- a top-level ` +
                    `\`export const myHandle = ${constructorName}(...)\` names itself after the ` +
                    `const; anywhere else, pass the name explicitly: ${constructorName}("myHandle", ...)`,
            );
        }
        op_tarvex_interop_declare(creatorId(), kind, name);
        const key = producer + "\u001f" + kind + "\u001f" + fold(name);
        if (declaredHandles.has(key)) {
            echoNotice(
                `tarvex: duplicate interop ${kind} handle name ${JSON.stringify(name)} in ` +
                    `${producer} -- the name string is the handle's identity, so both handles ` +
                    `address the same ${kind}`,
            );
        } else {
            declaredHandles.add(key);
        }
        return name;
    }

    function stateHandle(name: string): Any {
        const rootPath = rootPathOf(name);
        const rootId = op_tarvex_interop_resolve_producer_root(creatorId(), rootPath) as number;
        const head = headRoot(() => rootId, true);
        const previous = previousRoot(() => rootId, kPreviousRefusal);
        return {
            rootId,
            get value() {
                const tagged = head.tagged("");
                return tagged == null || tagged === "o" ? liveView(head, "") : hop(head, "");
            },
            set value(value: unknown) {
                head.write!("", value);
            },
            get previousValue() {
                return hop(previous, "");
            },
            set(...args: unknown[]) {
                if (args.length < 2) {
                    head.write!("", args[0]);
                    return;
                }
                const [path, value] = args;
                if (typeof path !== "string" || path.trim() === "") {
                    throw new TypeError(
                        "set(path, value) requires a non-empty path -- to replace the whole subtree, call set(value) or assign .value",
                    );
                }
                head.write!(path, value);
            },
            bind(path?: unknown, options?: unknown) {
                return bindAt(producer, rootPath, path, options);
            },
        };
    }

    function createState(name?: unknown): Any {
        const { rootId: _rootId, ...handle } = Object.getOwnPropertyDescriptors(
            stateHandle(declare("state", name, "createState")),
        );
        return Object.freeze(Object.defineProperties({}, handle));
    }

    function createEvent(name?: unknown): Any {
        const declared = declare("event", name, "createEvent");
        const id = op_tarvex_interop_resolve_event(creatorId(), declared);
        return Object.freeze({
            emit(payload?: unknown) {
                op_tarvex_emit(id, jsonText(payload));
            },
        });
    }

    function createProcedure(name: unknown, implementation?: unknown): Any {
        if (typeof implementation !== "function") {
            throw new TypeError(
                "createProcedure() expects the implementation function: createProcedure((args, sender) => { ... })",
            );
        }
        const declared = declare("procedure", name, "createProcedure");
        op_tarvex_procedure_on(creatorId(), declared, (delivery: Any) => {
            const result = implementation(parseJson(delivery.payload), delivery.sender);
            if (isObject(result) && typeof result.then === "function") {
                result.then(undefined, (reason: unknown) =>
                    console.error(
                        `tarvex: procedure ${JSON.stringify(declared)} implementation rejected:`,
                        reason,
                    ),
                );
            }
        });
        return Object.freeze({});
    }

    function createDerived(name: unknown, source: Any, compute?: unknown): Any {
        if (typeof compute !== "function") throw new TypeError("createDerived() expects a compute function");
        if (!isObject(source) || typeof source.watch !== "function") {
            throw new TypeError(
                "createDerived() expects a state consumer handle (something with .watch) as its source",
            );
        }
        const state = stateHandle(declare("state", name, "createDerived"));
        const view = headRoot(() => state.rootId, false);
        const publish = (snapshot: unknown) => {
            if (snapshot === undefined) return;
            const result = compute(snapshot);
            if (result !== undefined) state.set(result);
        };
        const seed = source.value;
        publish(isObject(seed) ? deepFreeze(JSON.parse(JSON.stringify(seed))) : seed);
        const watch = source.watch((snapshot: unknown) => publish(snapshot));
        return Object.freeze({
            get value() {
                return hop(view, "");
            },
            bind: state.bind,
            off: () => watch?.off?.(),
        });
    }

    const events = Object.freeze({
        lookup: (owner: unknown, name: unknown) => {
            const producer = fold(String(owner));
            const event = fold(String(name));
            const refused = platformEventRefusal(producer, event, String(name));
            if (refused !== undefined) throw new TypeError(refused);
            return eventConsumer(producer, event);
        },
    });

    return {
        createAlias,
        createTrigger,
        createTriggers,
        createTimer,
        createHotkey,
        triggers: automationRegistry(kTriggerOps, creatorId, Trigger),
        aliases: automationRegistry(kAliasOps, creatorId, Alias),
        timers: localRegistry(timers),
        hotkeys: localRegistry(hotkeys),
        createState,
        createEvent,
        createProcedure,
        createDerived,
        events,
    };
}

// ---------------------------------------------------------------------------------------------
// The API object

const gmcp = Object.freeze({
    get enabled(): boolean {
        return op_tarvex_gmcp_enabled();
    },
    onReady(callback: unknown): void {
        if (typeof callback !== "function") {
            throw new TypeError("gmcp.onReady() expects a callback function");
        }
        if (op_tarvex_gmcp_enabled()) {
            callback();
            return;
        }
        eventConsumer("gmcp", "ready").once(() => callback());
    },
    send(name: unknown, data?: unknown): void {
        op_tarvex_gmcp_send(String(name), data === undefined ? null : jsonText(data));
    },
    enableModule(name: unknown, version?: unknown): void {
        const positive = Number.isInteger(version) && (version as number) > 0;
        op_tarvex_gmcp_enable_module(String(name), positive ? version : 1);
    },
    disableModule(name: unknown): void {
        op_tarvex_gmcp_disable_module(String(name));
    },
    mergeKeys(...names: unknown[]): void {
        op_tarvex_gmcp_merge_keys(names.map(String));
    },
});

const currentLine = new Line();
const buffer = Object.freeze({ line: (number: number) => new Line(number) });

function getSessions(): Session[] {
    return op_tarvex_get_sessions().map((id: Any) => new Session(id));
}

// Members every API object of the isolate shares, in the object's order around the
// creator-bound ones.
const sharedHead = {
    get session() {
        return currentSession();
    },
    get id() {
        return currentSessionId();
    },
    get mapper() {
        return (globalThis as Any).mapper;
    },
    send: (line: unknown) => currentSession().send(line),
    sendRaw: (line: unknown) => currentSession().sendRaw(line),
    echo: (...args: unknown[]) => currentSession().echo(...args),
    reload: () => currentSession().reload(),
    style,
    link,
    capture: (consume?: unknown) => op_tarvex_capture(consume === undefined ? true : Boolean(consume)),
    line: currentLine,
    buffer,
    vars,
    byName: (name: unknown) => getSessions().find((s) => s.profile?.name === name),
    getSessions,
    getProfile: () => currentSession().profile,
    getSettings: () => op_tarvex_get_settings(),
    getDataDir: () => op_tarvex_data_dir(),
    userAutomations,
    currentSession,
};

function apiObject(creator: Any, creatorId: () => number, extra: PropertyDescriptorMap = {}): Any {
    const api = {};
    Object.defineProperties(api, Object.getOwnPropertyDescriptors(sharedHead));
    Object.assign(api, creatorMembers(creator, creatorId), { gmcp });
    Object.defineProperties(api, extra);
    return Object.freeze(api);
}

// Inline bodies see the user's widget surface as bare names. The widgets extension's entry
// module runs after this one and the object is frozen here, so each name reads the surface,
// made once at first use.
const kUserWidgetNames = [
    "createWidget", "removeWidget", "extractMarkdownLinks", "Column", "Row", "Stack",
    "Container", "Text", "ProgressBar", "Scrollable", "Markdown", "Modal", "TextEditor",
    "Button", "MapView",
];
let userWidgets: Any;
function userWidgetMembers(): PropertyDescriptorMap {
    const members: PropertyDescriptorMap = {};
    for (const name of kUserWidgetNames) {
        members[name] = {
            enumerable: true,
            get() {
                if (userWidgets === undefined) {
                    userWidgets = (globalThis as Any).__tarvex_make_widgets({ kind: "user" });
                }
                return userWidgets[name];
            },
        };
    }
    return members;
}

/// The API object of a creator record; the record is resolved strictly now, so a malformed one
/// (or, in a sandboxed isolate, one that is not this isolate's package) fails here. The user's
/// record is resolved at first use, as the user's own object resolves it: what needs no
/// creator (sending, echoing) then answers a sandboxed isolate with its own refusal.
function createApi(creator: unknown): Any {
    const creatorJson = JSON.stringify(creator);
    if (isObject(creator) && (creator as Any).kind === "user") {
        return apiObject(creator, () => creatorIdOf(creatorJson));
    }
    const id = creatorIdOf(creatorJson);
    return apiObject(creator, () => id);
}

// The user's object resolves its creator at first use: a sandboxed isolate refuses the user's
// creator, and must still be able to evaluate this module.
const kUserCreator = { kind: "user" };
const userApi = apiObject(
    kUserCreator,
    () => creatorIdOf(JSON.stringify(kUserCreator)),
    userWidgetMembers(),
);

function paramGet(specifier: unknown, key: unknown): Any {
    const value = op_tarvex_param_get(String(specifier), String(key));
    return value === null ? undefined : value;
}

defineGlobal("__tarvex_create_api", createApi);
defineGlobal("__tarvex_user_api", userApi);
defineGlobal("__tarvex_param_get", paramGet);
defineGlobal("__tarvex_store", store);
defineGlobal("__tarvex_interop_consumer", interopConsumer);
// Until the widgets extension installs its own factory, tarvex:widgets imports find no members.
if ((globalThis as Any).__tarvex_make_widgets === undefined) {
    defineGlobal("__tarvex_make_widgets", () => Object.freeze({}), true);
}
