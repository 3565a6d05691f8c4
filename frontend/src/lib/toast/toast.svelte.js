// Short notices in the lower right corner; each leaves on its own timer.

export const ToastQueue = $state([]);
let counter = 0;

// `msg` is a text already produced by t().
export function showToast(msg, kind = 'info', duration = 3500) {
  counter += 1;
  const id = counter;
  ToastQueue.push({ id, msg, kind });
  setTimeout(() => {
    const i = ToastQueue.findIndex((toast) => toast.id === id);
    if (i !== -1) ToastQueue.splice(i, 1);
  }, duration);
}
