"""What the settings robustness tests share: reading the settings file the way
another program would, what the main window's option buttons store, and the
check that the program wrote nothing to stderr that a sanitizer would."""

import configparser

# The option buttons, and what each stores, as (key, value).
OPTION_VALUES = {
    "Option1": ("Henhou", "Wari"),
    "Option2": ("Henhou", "Per"),
    "Option3": ("Shosho", "4sha5nyu"),
    "Option4": ("Shosho", "Kirisute"),
}

SANITIZER_MARKS = ("AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer",
                   "runtime error:")


def parse_settings(data):
    """The file as a dict of sections, each a dict of key to text, read the
    way an independent INI reader reads it. Raises on a file that does not
    parse."""
    parser = configparser.ConfigParser(interpolation=None, strict=False,
                                       delimiters=("=",), comment_prefixes=(";", "#"))
    parser.optionxform = str  # keys are case-sensitive
    parser.read_string(data.decode("utf-8"))
    return {name: dict(parser[name]) for name in parser.sections()}


def sanitizer_report(stderr):
    text = stderr.decode("utf-8", "replace") if isinstance(stderr, bytes) else stderr
    for mark in SANITIZER_MARKS:
        if mark in text:
            return text
    return None
