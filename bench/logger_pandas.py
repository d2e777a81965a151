# The obvious pandas script for the nightly minimum of a logger export, which
# bench_logger_import.sh times beside korvane-batch import: read the CSV with its timestamps
# parsed, take the rolling 60-minute mean of the net flow, and the least mean of each night
# (00:00 to 06:00).
import sys

import pandas as pd

data = pd.read_csv(sys.argv[1], parse_dates=["Timestamp"], index_col="Timestamp")
net = (data["Inlet A (l/s)"] + data["Inlet B (l/s)"]) * 3.6
mean = net.rolling("60min").mean()
night = mean[mean.index.hour < 6]
nightly = night.groupby(night.index.date).min()
print(nightly.to_csv())
