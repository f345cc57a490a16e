'say: everyone
