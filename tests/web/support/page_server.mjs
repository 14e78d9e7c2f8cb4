// A static web server for the built page (build-web/web), on 127.0.0.1 and a
// port the system picks: what any static host does, and nothing more.
import {createServer} from 'node:http';
import {readdirSync} from 'node:fs';
import {readFile} from 'node:fs/promises';
import {extname, join, normalize, resolve, sep} from 'node:path';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.ico': 'image/vnd.microsoft.icon',
  '.webmanifest': 'application/manifest+json',
};

// The page's folder: ORMEN_WEB_DIR, else build-web/web of this checkout.
export function pageDir() {
  return process.env.ORMEN_WEB_DIR ||
      resolve(new URL('../../../build-web/web', import.meta.url).pathname);
}

// The built file of `name` in `root` (main.js: main.HASH.js, named by its
// content; index.html, sw.js and manifest.webmanifest keep their names).
export function builtName(name, root = pageDir()) {
  const dot = name.lastIndexOf('.');
  const pattern = new RegExp(`^${name.slice(0, dot)}\\.[0-9a-f]{10}\\${name.slice(dot)}$`);
  const found = readdirSync(root).filter((file) => pattern.test(file) || file === name);
  if (found.length !== 1) throw new Error(`not one built ${name} in ${root}: ${found}`);
  return found[0];
}

// Serves `root` until close(); resolves to {url, close, setRoot, cut}.
// setRoot(dir) serves another folder from then on (another build at the
// same address); cut(true) drops every connection as it comes, as a lost
// network does; `api(request, response)`, when given, answers /api/ paths.
export function servePage(root = pageDir(), {api} = {}) {
  let base = resolve(root);
  let cutOff = false;
  const server = createServer(async (request, response) => {
    if (cutOff) {
      request.socket.destroy();
      return;
    }
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    if (api && path.startsWith('/api/')) {
      api(request, response);
      return;
    }
    const file = normalize(join(base, path === '/' ? 'index.html' : path));
    if (file !== base && !file.startsWith(base + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      done({
        url: `http://127.0.0.1:${port}/`,
        setRoot: (dir) => { base = resolve(dir); },
        cut: (on) => {
          cutOff = on;
          if (on) server.closeAllConnections();
        },
        close: () => new Promise((r) => { server.close(r); server.closeAllConnections(); }),
      });
    });
  });
}
