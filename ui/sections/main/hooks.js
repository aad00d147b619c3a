// The hook lists of the published operations that other files extend. The file that owns
// an operation runs it through tarvoRunHooked; every other file adds to it with tarvoOn,
// tarvoThen, tarvoBefore or tarvoInstead instead of wrapping the global again, so each
// name on window is assigned by its owner alone. Hooks nest in the order they are added:
// the newest is outermost, as a wrapper put around the name at that moment would be. A
// hook that throws is logged with the list's name, and the call goes on without it.
(function () {
'use strict';

// Published on window: tarvoOn, tarvoThen, tarvoBefore, tarvoInstead, tarvoOnFault, tarvoTaken,
//   tarvoRunHooked, tarvoHooked.
window.tarvoOn = tarvoOn;
window.tarvoThen = tarvoThen;
window.tarvoBefore = tarvoBefore;
window.tarvoInstead = tarvoInstead;
window.tarvoOnFault = tarvoOnFault;
window.tarvoTaken = tarvoTaken;
window.tarvoRunHooked = tarvoRunHooked;
window.tarvoHooked = tarvoHooked;

// name -> [{ kind, fn }], in the order the hooks were added.
var hookLists = {};

function addHook(name, kind, fn) {
  if (typeof fn !== 'function') throw new TypeError('hook for ' + name + ' is not a function');
  (hookLists[name] || (hookLists[name] = [])).push({ kind: kind, fn: fn });
}

// fn(result, ...arguments) runs after the call; the call's result stays.
function tarvoOn(name, fn) { addHook(name, 'on', fn); }
// fn(result, ...arguments) runs after the call, and what it returns is the call's result.
function tarvoThen(name, fn) { addHook(name, 'then', fn); }
// fn(...arguments) runs before the call.
function tarvoBefore(name, fn) { addHook(name, 'before', fn); }
// fn(...arguments) runs before the call and takes it over by returning tarvoTaken(value):
// the call then answers value, and the hooks and the body inside it do not run.
function tarvoInstead(name, fn) { addHook(name, 'instead', fn); }

// fn(error) sees a failure of the call inside it (thrown, or a rejection of the promise it
// answers); the failure goes on to the caller all the same.
function tarvoOnFault(name, fn) { addHook(name, 'fault', fn); }

function Taken(value) { this.value = value; }
function tarvoTaken(value) { return new Taken(value); }

function logFault(name, hook, error) {
  console.error('The ' + hook.kind + ' hook ' + (hook.fn.name || '(anonymous)') + ' of ' + name + ' failed:', error);
}

// What the owner puts on window as `name`: body run inside the hooks of `name`. The owner's
// own bare calls of body stay outside the hooks, as they were outside the wrappers.
function tarvoHooked(name, body, waits) {
  return function () { return tarvoRunHooked(name, body, this, arguments, waits); };
}

// Runs body.apply(self, args) inside the hooks of `name`. With `waits` the call answers a
// promise: the hooks after the call run once the inner part is settled and are waited for
// when they answer a promise themselves; an inner part that fails is logged, and the hooks
// after it still run (with the result undefined).
function tarvoRunHooked(name, body, self, args, waits) {
  var list = (hookLists[name] || []).slice();
  var params = Array.prototype.slice.call(args);
  function level(depth) {
    if (depth === 0) return body.apply(self, params);
    var hook = list[depth - 1];
    var inner = function () { return level(depth - 1); };
    if (hook.kind === 'before' || hook.kind === 'instead') {
      var answer;
      try {
        answer = hook.fn.apply(self, params);
      } catch (error) {
        logFault(name, hook, error);
      }
      if (answer instanceof Taken) return waits ? Promise.resolve(answer.value) : answer.value;
      return inner();
    }
    if (hook.kind === 'fault') return watched(hook, inner);
    if (!waits) return after(hook, inner());
    var settled;
    try {
      settled = Promise.resolve(inner());
    } catch (error) {
      settled = Promise.reject(error);
    }
    return settled.then(null, function (error) {
      console.error('The call ' + name + ' failed:', error);
      return undefined;
    }).then(function (result) {
      var answer;
      try {
        answer = hook.fn.apply(self, [result].concat(params));
      } catch (error) {
        logFault(name, hook, error);
        return result;
      }
      return Promise.resolve(answer).then(function (value) {
        return hook.kind === 'then' ? value : result;
      }, function (error) {
        logFault(name, hook, error);
        return result;
      });
    });
  }
  function tell(hook, error) {
    try {
      hook.fn.call(self, error);
    } catch (fault) {
      logFault(name, hook, fault);
    }
  }
  function watched(hook, inner) {
    var result;
    try {
      result = inner();
    } catch (error) {
      tell(hook, error);
      throw error;
    }
    if (!result || typeof result.then !== 'function') return result;
    return result.then(undefined, function (error) {
      tell(hook, error);
      throw error;
    });
  }
  function after(hook, result) {
    try {
      var answer = hook.fn.apply(self, [result].concat(params));
      return hook.kind === 'then' ? answer : result;
    } catch (error) {
      logFault(name, hook, error);
      return result;
    }
  }
  return level(list.length);
}
})();
