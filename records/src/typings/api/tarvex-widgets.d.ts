// =============================================================================
//  tarvex:widgets  (tarvex scripting API typings)
// =============================================================================
//  Generated: tarvex writes and overwrites this file every time a session
//  starts, so edits made here are lost on the next launch.
//
//  JSX: the editor settings set the "jsx" option to "react-jsx" and the
//  "jsxImportSource" option to "tarvex:widgets".
// =============================================================================

/** An element built by a tarvex:widgets component. It is not inspectable from JS. */
interface TarvexElement {
  /** Opaque brand; do not access. */
  readonly __tarvexWidgetElement: true;
}

/** A size in pixels, "fill" (all the room the parent offers) or "shrink" (hug the content). */
type WidgetLength = number | "fill" | "shrink";

type WidgetChild =
  | TarvexElement
  | string
  | number
  | boolean
  | null
  | undefined
  | import("tarvex:core").StoreBinding;

type WidgetChildren = WidgetChild | WidgetChild[];

declare module "tarvex:widgets" {
  import type { Pane, StoreBinding } from "tarvex:core";

  export type Element = TarvexElement;
  export type Length = WidgetLength;
  export type Children = WidgetChildren;

  /** A value, or a store binding made by a state handle's `bind` that follows the store. */
  export type Bindable<T> = T | StoreBinding;

  export type HorizontalAlign = "left" | "start" | "center" | "right" | "end";
  export type VerticalAlign = "top" | "start" | "center" | "bottom" | "end";

  export interface ColumnProps {
    width?: Bindable<Length>;
    height?: Bindable<Length>;
    /** Gap between children, in pixels. */
    spacing?: Bindable<number>;
    /** Pixels on each of the four sides. */
    padding?: Bindable<number>;
    children?: Children;
  }
  export type RowProps = ColumnProps;

  export interface StackProps {
    width?: Bindable<Length>;
    height?: Bindable<Length>;
    children?: Children;
  }

  export interface ContainerProps {
    width?: Bindable<Length>;
    height?: Bindable<Length>;
    align_x?: HorizontalAlign;
    align_y?: VerticalAlign;
    /** A CSS colour: a name, hex, rgb(a) or hsl(a). */
    background?: Bindable<string>;
    children?: Children;
  }

  export interface TextProps {
    color?: Bindable<string>;
    size?: Bindable<number>;
    children?: Children;
  }

  export interface ProgressBarProps {
    /** Default 0. */
    min?: Bindable<number>;
    /** Default 100. */
    max?: Bindable<number>;
    /** Default 0, clamped to [min, max]. */
    value?: Bindable<number>;
    background?: Bindable<string>;
    color?: Bindable<string>;
    width?: Bindable<Length>;
    height?: Bindable<Length>;
    /** Default false. */
    vertical?: boolean;
  }

  export type ButtonVariant = "primary" | "secondary" | "subtle" | "link";

  export interface ButtonProps {
    width?: Bindable<Length>;
    height?: Bindable<Length>;
    /** Default "subtle". */
    variant?: ButtonVariant;
    onPress?: () => void;
    children?: Children;
  }

  export interface TextEditorProps {
    /** Editors with one id share their text within the isolate, across reloads. */
    id?: string;
    value?: string;
    placeholder?: string;
    /** Called with the full text after every edit. */
    onChange?: (text: string) => void;
    height?: Length;
    padding?: number;
    size?: number;
    children?: Children;
  }

  export interface ModalProps {
    /** Called when the backdrop is pressed. */
    onDismiss?: () => void;
    /** Default translucent black. */
    background?: Bindable<string>;
    children?: Children;
  }

  export interface MapViewProps {
    children?: Children;
  }

  export type ScrollDirection = "vertical" | "horizontal" | "both";

  export interface ScrollableProps {
    width?: Bindable<Length>;
    height?: Bindable<Length>;
    /** Default "vertical". */
    direction?: ScrollDirection;
    /** Default "start"; "end" keeps the newest content in view. */
    anchor?: "start" | "end";
    children?: Children;
  }

  export interface MarkdownProps {
    /** Base text size in pixels; default 16. */
    size?: Bindable<number>;
    /** Called with a clicked link's URL; by default the link is sent as a command. */
    onLink?: (url: string) => void;
    children?: Children;
  }

  export interface MarkdownLink {
    label: string;
    url: string;
  }

  export function Column(props?: ColumnProps, children?: Children): TarvexElement;
  export function Row(props?: RowProps, children?: Children): TarvexElement;
  export function Stack(props?: StackProps, children?: Children): TarvexElement;
  export function Container(props?: ContainerProps, children?: Children): TarvexElement;
  export function Text(props?: TextProps, children?: Children): TarvexElement;
  export function ProgressBar(props?: ProgressBarProps, children?: Children): TarvexElement;
  export function Scrollable(props?: ScrollableProps, children?: Children): TarvexElement;
  export function Markdown(props?: MarkdownProps, children?: Children): TarvexElement;
  export function Modal(props?: ModalProps, children?: Children): TarvexElement;
  export function TextEditor(props?: TextEditorProps, children?: Children): TarvexElement;
  export function Button(props?: ButtonProps, children?: Children): TarvexElement;
  export function MapView(props?: MapViewProps, children?: Children): TarvexElement;

  export interface CreateWidgetOptions {
    /** The pane to draw over; the main pane when absent. */
    pane?: Pane | string;
  }

  /** Mounts `element` under `name`, replacing what this module mounted there before. */
  export function createWidget(
    name: string,
    element: TarvexElement | TarvexElement[],
    options?: CreateWidgetOptions,
  ): void;
  export function removeWidget(name: string): void;
  /** The links a Markdown element of `source` shows, in document order. */
  export function extractMarkdownLinks(source: string): MarkdownLink[];

  export interface WidgetsApi {
    createWidget: typeof createWidget;
    removeWidget: typeof removeWidget;
    extractMarkdownLinks: typeof extractMarkdownLinks;
    Column: typeof Column;
    Row: typeof Row;
    Stack: typeof Stack;
    Container: typeof Container;
    Text: typeof Text;
    ProgressBar: typeof ProgressBar;
    Scrollable: typeof Scrollable;
    Markdown: typeof Markdown;
    Modal: typeof Modal;
    TextEditor: typeof TextEditor;
    Button: typeof Button;
    MapView: typeof MapView;
  }

  const widgets: WidgetsApi;
  export default widgets;
}

declare module "tarvex:widgets/jsx-runtime" {
  export function jsx(type: unknown, props: unknown, key?: unknown): TarvexElement;
  export function jsxs(type: unknown, props: unknown, key?: unknown): TarvexElement;
  export function Fragment(props: { children?: WidgetChildren }): TarvexElement;

  export namespace JSX {
    type Element = TarvexElement;
    interface IntrinsicElements {}
    interface ElementChildrenAttribute {
      children: {};
    }
  }
}
