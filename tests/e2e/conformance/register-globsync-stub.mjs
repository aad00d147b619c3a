// Preloaded with --import before the conformance suite starts (see globsync-hooks.mjs).
import { register } from 'node:module';

register('./globsync-hooks.mjs', import.meta.url);
