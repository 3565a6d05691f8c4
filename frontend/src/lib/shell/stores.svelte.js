// Small shared stores that components of several areas read.

class DrawerFlag {
  open = $state(false);
  show = () => {
    this.open = true;
  };
  close = () => {
    this.open = false;
  };
}

// Independent: opening one closes no other.
export const DrawerFlags = {
  players: new DrawerFlag(),
  about: new DrawerFlag(),
  news: new DrawerFlag(),
  manual: new DrawerFlag(),
  feedback: new DrawerFlag(),
};

// Counts the drawers whose code has come (see dialogs/LazyDrawer.svelte): a drawer opened
// for the first time shows only then, after its flag has changed.
export const DrawerLoads = $state({ count: 0 });

export const INSPECTOR_DEFAULT_WIDTH = 320;

// Width of the inspector column in pixels.
export const PanelPrefs = $state({ inspectorW: INSPECTOR_DEFAULT_WIDTH });

// The canvas's current fit scale; 0 until it has measured itself.
export const CanvasZoom = $state({ scale: 0 });
