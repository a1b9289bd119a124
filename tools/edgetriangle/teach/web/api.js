// Every call to the server, in one place. Each resolves to the parsed answer
// or throws an Error whose message is the server's one-line reason.

async function call(method, path, { body, type, as = 'json' } = {}) {
  const options = { method, credentials: 'same-origin', headers: {} };
  if (body !== undefined) {
    options.body = body;
    options.headers['Content-Type'] = type;
  }
  let response;
  try {
    response = await fetch(path, options);
  } catch (error) {
    throw new Error('the teach server does not answer (was it stopped?)');
  }
  const timing = /dur=([0-9.]+)/.exec(response.headers.get('Server-Timing') || '');
  const serverMs = timing ? Number(timing[1]) : null;
  if (!response.ok) {
    let reason = `${response.status} ${response.statusText}`;
    try {
      const answer = await response.json();
      if (answer && answer.error) reason = answer.error;
    } catch (_) { /* not JSON: keep the status line */ }
    const error = new Error(reason);
    error.status = response.status;
    throw error;
  }
  const value = as === 'json' ? await response.json() : as === 'text' ? await response.text() : await response.blob();
  const revision = Number(response.headers.get('X-Recipe-Revision')) || null;
  return { value, serverMs, revision };
}

const json = (object) => ({ body: JSON.stringify(object), type: 'application/json' });
const image = (which) => encodeURIComponent(String(which));

export const api = {
  fields: () => call('GET', '/api/fields'),
  recipe: () => call('GET', '/api/recipe', { as: 'text' }),
  putRecipe: (text) => call('PUT', '/api/recipe', { body: text, type: 'text/plain; charset=utf-8' }),
  images: () => call('GET', '/api/images'),
  image: (which) => call('GET', `/api/image?image=${image(which)}`, { as: 'blob' }),
  inspect: (which) => call('POST', `/api/inspect?image=${image(which)}`, json({})),
  profile: (which, marker) => call('POST', `/api/profile?image=${image(which)}&marker=${marker}`, json({})),
  save: () => call('POST', '/api/save', json({})),
  teachModel: (rect) => call('POST', '/api/model', json(rect)),
  selectModel: (version) => call('POST', '/api/model/select', json({ version })),
};
