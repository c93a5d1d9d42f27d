// Requests to tolm serve's API: a JSON body in, the status and the JSON
// answer out. A server that cannot be reached answers status 0.

export async function api(path, body) {
  const options = body === undefined ?
      {} :
      {method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(body)};
  let response;
  try {
    response = await fetch(path, options);
  } catch (e) {
    return {status: 0, data: {error: 'the server cannot be reached'}};
  }
  let data = {};
  try {
    data = await response.json();
  } catch (e) {
    data = {error: 'the server sent no answer'};
  }
  return {status: response.status, data};
}
