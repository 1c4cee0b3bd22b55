"""The progress bar of ``progress=True``: tqdm, shown once a call has run a second;
an estimator's bar names the stage under way."""

import time

_SHOW_AFTER_SECONDS = 1.0


class ProgressBar:
    """Called by the core's poll with the fraction of the work done (or a
    negative value when that is not known)."""

    def __init__(self, function):
        from tqdm import tqdm  # noqa: F401  (fail at the start of the call, not later)

        self._function = function
        self._description = function
        self._start = time.monotonic()
        self._bar = None

    def stage(self, text):
        """The core's text of an estimator's stage: "NAME: STAGE ..." as it
        begins (shown as the bar's description), its time as it ends."""
        if text.endswith(" ..."):
            self._description = text[:-4]
            if self._bar is not None:
                # A stage's share starts from nothing, not from the last one's.
                self._bar.n = 0
                self._bar.set_description_str(self._description)

    def __call__(self, fraction):
        if self._bar is None:
            if time.monotonic() - self._start < _SHOW_AFTER_SECONDS:
                return
            from tqdm import tqdm

            self._bar = tqdm(total=100, desc=self._description, unit="%",
                             bar_format="{desc}: {percentage:3.0f}%|{bar}| {elapsed}<{remaining}")
            # The elapsed time counts from the call's start (tqdm's own clock).
            self._bar.start_t -= time.monotonic() - self._start
        if fraction >= 0:
            self._bar.n = min(100.0, 100.0 * fraction)
            self._bar.refresh()

    def close(self, finished):
        if self._bar is not None:
            if finished:
                self._bar.n = 100
            self._bar.close()
