// A real ormen-server of this checkout's native build (ORMEN_SERVER, else
// build/ormen-server, its verifier beside it) serving the built page, its
// table in a SQLite file of a folder of its own, on 127.0.0.1 and a port the
// system picks. stop() ends it (SIGTERM, then its folder removed); pause()
// and resume() hold it (SIGSTOP, SIGCONT), as a server that does not answer;
// cuttable(url) puts a front before it whose connections can be dropped.
import {spawn} from 'node:child_process';
import {mkdtempSync, rmSync} from 'node:fs';
import {connect, createServer} from 'node:net';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';

import {pageDir} from './page_server.mjs';

const kRoot = resolve(new URL('../../..', import.meta.url).pathname);

export function serverPath() {
  return process.env.ORMEN_SERVER || join(kRoot, 'build/ormen-server');
}

export function startWorldServer(options = []) {
  const dir = mkdtempSync(join(tmpdir(), 'ormen-world-test-'));
  return new Promise((done, fail) => {
    const child = spawn(serverPath(), [
      '--web', pageDir(), '--db', join(dir, 'world.sqlite'), '--listen', '127.0.0.1:0',
      '--verify-threads', '2', ...options,
    ], {stdio: ['ignore', 'pipe', 'pipe']});
    let output = '';
    let errors = '';
    child.stderr.on('data', (d) => { errors += d; });
    child.on('error', fail);
    child.on('exit', (status) => fail(new Error(`ormen-server ended (${status}): ${errors}`)));
    const read = (d) => {
      output += d;
      const found = output.match(/ormen-server: serving (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (!found) return;
      // Read no more (its later lines are drained): found once.
      child.stdout.off('data', read);
      child.stdout.resume();
      child.removeAllListeners('exit');
      const exited = new Promise((r) => child.once('exit', r));
      done({
        url: found[1],
        pause: () => child.kill('SIGSTOP'),
        resume: () => child.kill('SIGCONT'),
        stop: async () => {
          child.kill('SIGCONT');
          child.kill('SIGTERM');
          await exited;
          rmSync(dir, {recursive: true, force: true});
        },
      });
    };
    child.stdout.on('data', read);
  });
}

// A front for the server at `url` on another port of 127.0.0.1, passing
// each connection through: cut(true) drops every connection and each new
// one as it comes, as a lost network does (the browser's fetches fail at
// once, its service worker's too), cut(false) lets them through again.
export function cuttable(url) {
  const {hostname, port} = new URL(url);
  const sockets = new Set();
  let cutOff = false;
  const keep = (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
    socket.on('error', () => {});
  };
  const front = createServer((socket) => {
    keep(socket);
    if (cutOff) {
      socket.destroy();
      return;
    }
    const back = connect(Number(port), hostname);
    keep(back);
    socket.pipe(back).pipe(socket);
    socket.on('close', () => back.destroy());
    back.on('close', () => socket.destroy());
  });
  const dropAll = () => {
    for (const socket of sockets) socket.destroy();
  };
  return new Promise((done) => front.listen(0, '127.0.0.1', () => done({
    url: `http://127.0.0.1:${front.address().port}/`,
    cut: (on) => {
      cutOff = on;
      if (on) dropAll();
    },
    close: () => new Promise((r) => {
      front.close(r);
      dropAll();
    }),
  })));
}
