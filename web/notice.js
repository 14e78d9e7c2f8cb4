// The layer of messages over the game: a notice with at most one button,
// drawn again in the other language when the player switches.

const notice = document.getElementById('notice');
let noticeShown = null; // draws the notice shown now again, in the page's language

// Shows a notice as `render` draws it (with say()).
export function tell(render) {
  noticeShown = render;
  render();
}

export function say(html, button, action) {
  notice.innerHTML = html;
  if (button) {
    const element = document.createElement('button');
    element.type = 'button';
    element.textContent = button;
    element.addEventListener('click', () => {
      notice.hidden = true;
      action();
    });
    notice.appendChild(document.createElement('br'));
    notice.appendChild(element);
  }
  notice.hidden = false;
}

export function hideNotice() {
  notice.hidden = true;
}

// The notice shown now, drawn again (in the page's language now).
export function renewNotice() {
  if (!notice.hidden && noticeShown) noticeShown();
}

export function escapeHtml(text) {
  return text.replace(
    /[&<>"]/g,
    (c) => ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;'})[c],
  );
}
