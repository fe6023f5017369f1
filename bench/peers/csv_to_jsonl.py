# The log reader's Python peer: a CSV file with a header line (the cleaned
# copy of a comma log) to JSON Lines on standard output, by the csv module.
#   python3 csv_to_jsonl.py FILE
import csv
import json
import sys

with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = csv.reader(f)
    header = next(rows)
    write = sys.stdout.write
    dumps = json.dumps
    for row in rows:
        write(dumps(dict(zip(header, row))) + "\n")
