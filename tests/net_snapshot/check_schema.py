#!/usr/bin/env python3
"""Checks a JSON document against a JSON Schema: check_schema.py SCHEMA DOCUMENT.
Exit 0 when it is valid, 1 with the reasons when not, 77 when jsonschema is missing."""
import json
import sys

try:
    import jsonschema
except ImportError:
    print("python3's jsonschema is missing (scripts/install-deps --test installs it)")
    sys.exit(77)

with open(sys.argv[1], encoding="utf-8") as f:
    schema = json.load(f)
with open(sys.argv[2], encoding="utf-8") as f:
    document = json.load(f)
validator = jsonschema.Draft202012Validator(schema)
errors = sorted(validator.iter_errors(document), key=lambda e: list(e.path))
for e in errors:
    print("/".join(str(p) for p in e.path) + ": " + e.message)
sys.exit(1 if errors else 0)
