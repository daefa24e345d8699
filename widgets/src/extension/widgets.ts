// The tarvex_widgets extension's entry module: the widget surface scripts build element trees
// with, over the widget ops. The generated tarvex:widgets modules call the global factory
// `__tarvex_make_widgets` with their importer's creator; JSX goes through the surface of the
// user. Everything runs on the session's runtime thread inside one isolate.
import {
    op_tarvex_get_current_session,
    op_tarvex_pane_resolve,
    op_tarvex_session_send,
    op_tarvex_widget_build_button,
    op_tarvex_widget_build_column,
    op_tarvex_widget_build_container,
    op_tarvex_widget_build_element_list,
    op_tarvex_widget_build_map_view,
    op_tarvex_widget_build_markdown,
    op_tarvex_widget_build_modal,
    op_tarvex_widget_build_progress_bar,
    op_tarvex_widget_build_row,
    op_tarvex_widget_build_scrollable,
    op_tarvex_widget_build_stack,
    op_tarvex_widget_build_text,
    op_tarvex_widget_build_text_editor,
    op_tarvex_widget_create,
    op_tarvex_widget_extract_markdown_links,
    op_tarvex_widget_isolate_token,
    op_tarvex_widget_push_element,
    op_tarvex_widget_remove,
} from "ext:core/ops";

type Any = any; // eslint-disable-line @typescript-eslint/no-explicit-any

function isBinding(value: unknown): boolean {
    return (
        typeof value === "object" &&
        value !== null &&
        typeof (value as Any).__tarvexStoreBinding === "number"
    );
}

function flatten(values: unknown[], out: unknown[]): void {
    for (const value of values) {
        if (Array.isArray(value)) {
            flatten(value, out);
        } else if (value !== null && value !== undefined && value !== false) {
            out.push(value);
        }
    }
}

function normalizeChildren(children: unknown): unknown[] {
    if (children === undefined || children === null) return [];
    const out: unknown[] = [];
    flatten(Array.isArray(children) ? children : [children], out);
    return out;
}

function textParts(children: unknown): unknown[] {
    return normalizeChildren(children).map((child) => (isBinding(child) ? child : String(child)));
}

function buildChildList(children: unknown): Any {
    const list = op_tarvex_widget_build_element_list();
    for (const child of normalizeChildren(children)) op_tarvex_widget_push_element(list, child);
    return list;
}

function propsOf(props: unknown): Any {
    return props ? props : {};
}

function emptyText(): Any {
    return op_tarvex_widget_build_text({}, []);
}

function firstChild(children: unknown): Any {
    const all = normalizeChildren(children);
    return all.length > 0 ? all[0] : emptyText();
}

function defaultLinkHandler(url: unknown): void {
    op_tarvex_session_send(op_tarvex_get_current_session(), url);
}
// Markdown elements leave this handler's links to the GUI, which checks web links against
// the trusted hosts and asks before sending a command shown under another label.
Object.defineProperty(defaultLinkHandler, "__tarvexDefaultLink", { value: true });

function resolvePaneTarget(pane: unknown): number {
    let name: string;
    if (typeof pane === "string") {
        name = pane;
    } else if (
        typeof pane === "object" &&
        pane !== null &&
        typeof (pane as Any)._name === "string" &&
        typeof (pane as Any)._sessionId === "number"
    ) {
        if ((pane as Any)._sessionId !== op_tarvex_get_current_session()) {
            throw new TypeError(
                "widgets: a Pane belonging to another session cannot host this session's widgets",
            );
        }
        name = (pane as Any)._name;
    } else {
        throw new TypeError("widgets: options.pane must be a Pane or a pane name");
    }
    const resolved = op_tarvex_pane_resolve(op_tarvex_get_current_session(), name);
    if (resolved === null || resolved === undefined) {
        throw new Error("widgets: no pane named '" + name + "'");
    }
    return resolved.nameId;
}

function extractMarkdownLinks(source: unknown): Any {
    return op_tarvex_widget_extract_markdown_links(String(source));
}

function Fragment(_props: unknown, children: unknown): unknown {
    return children;
}

const kForeignJsx =
    "widgets: this JSX targeted tarvex:widgets but the element type is not a tarvex widget " +
    "component -- third-party React JSX must set /** @jsxImportSource react */";

function jsx(type: unknown, props: unknown): Any {
    const given: Any = props ? props : {};
    const copy: Any = {};
    for (const key in given) {
        if (key !== "children" && key !== "key") copy[key] = given[key];
    }
    if (typeof type !== "function") throw new Error(kForeignJsx);
    return type(copy, normalizeChildren(given.children));
}

function makeWidgets(creator: unknown): Any {
    const creatorJson = typeof creator === "string" ? creator : JSON.stringify(creator);
    const isolateToken = op_tarvex_widget_isolate_token();

    const Column = (props?: unknown, children?: unknown) =>
        op_tarvex_widget_build_column(buildChildList(children), propsOf(props));
    const Row = (props?: unknown, children?: unknown) =>
        op_tarvex_widget_build_row(buildChildList(children), propsOf(props));
    const Stack = (props?: unknown, children?: unknown) =>
        op_tarvex_widget_build_stack(buildChildList(children), propsOf(props));
    const Container = (props?: unknown, children?: unknown) =>
        op_tarvex_widget_build_container(propsOf(props), firstChild(children));
    const Scrollable = (props?: unknown, children?: unknown) =>
        op_tarvex_widget_build_scrollable(propsOf(props), firstChild(children));
    const Modal = (props?: unknown, children?: unknown) =>
        op_tarvex_widget_build_modal(propsOf(props), firstChild(children), isolateToken);
    const Text = (props?: unknown, children?: unknown) =>
        op_tarvex_widget_build_text(propsOf(props), textParts(children));
    const ProgressBar = (props?: unknown) => op_tarvex_widget_build_progress_bar(propsOf(props));
    const Button = (props?: unknown, children?: unknown) => {
        const all = normalizeChildren(children);
        const only = all.length === 1 ? all[0] : undefined;
        const label =
            only !== undefined && typeof only !== "string" && !isBinding(only)
                ? only
                : op_tarvex_widget_build_text({}, textParts(all));
        return op_tarvex_widget_build_button(propsOf(props), label, isolateToken);
    };
    const TextEditor = (props?: unknown) => {
        const given = propsOf(props);
        if (isBinding(given.value)) {
            throw new TypeError(
                "widgets: TextEditor value cannot use a store binding -- pass a string and " +
                    "track edits via onChange",
            );
        }
        return op_tarvex_widget_build_text_editor(given, isolateToken);
    };
    const Markdown = (props?: unknown, children?: unknown) => {
        const all = normalizeChildren(children);
        if (all.some(isBinding)) {
            throw new TypeError(
                "widgets: Markdown content cannot use store bindings -- render bound values " +
                    "with Text, or re-mount the widget from a watch()",
            );
        }
        const given = propsOf(props);
        const onLink = given.onLink ? given.onLink : defaultLinkHandler;
        const source = all.map((child) => String(child)).join("");
        return op_tarvex_widget_build_markdown({ ...given, onLink }, source, isolateToken);
    };
    const MapView = () => op_tarvex_widget_build_map_view();

    function createWidget(name: unknown, element: unknown, options?: unknown): void {
        const root = Array.isArray(element) ? Column({}, element) : element;
        const pane = options === undefined || options === null ? undefined : (options as Any).pane;
        const target = pane === undefined || pane === null ? -1 : resolvePaneTarget(pane);
        op_tarvex_widget_create(creatorJson, String(name), root, target);
    }

    function removeWidget(name: unknown): void {
        op_tarvex_widget_remove(creatorJson, String(name));
    }

    return {
        createWidget,
        removeWidget,
        extractMarkdownLinks,
        Column,
        Row,
        Stack,
        Container,
        Text,
        ProgressBar,
        Scrollable,
        Markdown,
        Modal,
        TextEditor,
        Button,
        MapView,
        jsx,
        jsxs: jsx,
        Fragment,
    };
}

// The core entry module installs a stand-in (configurable) so its user API can be built first.
Object.defineProperty(globalThis, "__tarvex_make_widgets", {
    value: makeWidgets,
    enumerable: false,
    writable: false,
    configurable: false,
});

export {};
