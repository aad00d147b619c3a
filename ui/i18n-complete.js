// Fills missing translation keys and applies the data-i18n attributes.
// Not built yet: the file holds its place in the load order of index.html, which is binding.
