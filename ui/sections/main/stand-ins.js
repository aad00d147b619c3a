// Plain versions of operations that the core calls and that fuller page code owns: the
// drawers' contents. Each is installed only when no section above defined it, and a
// module loaded later replaces it under the same global name.
(function () {
'use strict';

function tarvoDefault(name, operation) {
  if (typeof window[name] !== 'function') window[name] = operation;
}

tarvoDefault('renderKiPanel', function () {});
tarvoDefault('openCloudBrowseDialog', function () {});
})();
